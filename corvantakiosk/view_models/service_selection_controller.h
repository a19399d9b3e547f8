#pragma once

#include "corvantakiosk/models/seat_range.h"
#include "corvantakiosk/view_models/service_choice.h"
#include "platform/registry/service_registry.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

// "Hall 2" and "C12" give "Hall 2 · C12": both trimmed, the empty ones dropped.
QString seatDisplay(const QString &seatScreen, const QString &seatLabel);
// "C" and "12" give "C12"; the empty text unless both are given.
QString composeSeatLabel(const QString &row, const QString &seatNumber);

// The diner's choice before the menu opens: the service (dine-in or take-away) and, for
// dine-in at an outlet that serves at seats, the seat. Not stored: after a restart no
// service is selected. Choosing a service tells the cart (serviceChosen), which prices its
// packaging for it.
class ServiceSelectionController : public ServiceChoice, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectedService READ selectedServiceText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasService READ hasService NOTIFY selectionChanged)
    Q_PROPERTY(QString seatScreen READ seatScreen NOTIFY selectionChanged)
    Q_PROPERTY(QString seatLabel READ seatLabel NOTIFY selectionChanged)
    Q_PROPERTY(QString serveTiming READ serveTiming NOTIFY selectionChanged)
    Q_PROPERTY(QString seatText READ seatText NOTIFY selectionChanged)
    Q_PROPERTY(QString orderTypeLabel READ orderTypeLabel NOTIFY selectionChanged)
    Q_PROPERTY(bool needsSeat READ needsSeat NOTIFY selectionChanged)
public:
    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit ServiceSelectionController(QObject *parent);

    // QML's singleton: the registered instance.
    static ServiceSelectionController *create(QQmlEngine *, QJSEngine *);

    // Joins the registered cart, when there is one (a cart made later joins it itself).
    void onInit() override;

    // "DINEIN", "TAKEAWAY" or none.
    std::optional<QString> selectedService() const override { return m_selectedService; }
    std::optional<QString> serviceType() const { return m_selectedService; }
    QString selectedServiceText() const { return m_selectedService.value_or(QString()); }
    bool hasService() const { return m_selectedService.has_value(); }
    QString seatScreen() const { return m_seatScreen; }
    QString seatLabel() const { return m_seatLabel; }
    QString serveTiming() const { return m_serveTiming; }
    QString seatText() const;
    // "dine_in" for "DINEIN", else "takeaway" (also when nothing is chosen).
    QString orderTypeLabel() const override;
    bool hasSeat() const { return !m_seatLabel.isEmpty(); }
    // Dine-in at an outlet that serves at seats, with no seat chosen yet.
    bool needsSeat() const;

    // The row letters of a seat range, in order: "A" to "Z" when there is no range.
    static QStringList seatRowsFor(const std::optional<SeatRange> &range);

    Q_INVOKABLE void selectService(const QString &serviceType);
    Q_INVOKABLE void setSeat(
        const QString &seatLabel, const QString &seatScreen, const QString &serveTiming);
    Q_INVOKABLE void clearSelection();

signals:
    void selectionChanged();

private:
    void _clearServiceData();

    std::optional<QString> m_selectedService;
    QString m_seatScreen;
    QString m_seatLabel;
    QString m_serveTiming;
};

} // namespace corvanta

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

class ServiceSelectionController;

// What the service selection screen does when a service card is tapped: record the choice,
// ask for a seat when dine-in needs one, then open the menu a moment later. The screen makes
// one; it dies with the screen. While the screen shows, the menu page is built ahead (once the
// screen has come in, or at the tap at the latest), so that opening it only shows it.
class ServiceSelectionFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The pause between the choice and the menu.
    Q_PROPERTY(int menuDelayMs READ menuDelayMs WRITE setMenuDelayMs NOTIFY menuDelayMsChanged)
public:
    static constexpr const char *kRoute = "/service-selection";
    static constexpr int kMenuDelayMs = 200;
    // From the screen's making to the menu page built ahead: after the cards have come in.
    static constexpr int kBuildAheadMs = 600;

    explicit ServiceSelectionFlow(QObject *parent = nullptr);

    int menuDelayMs() const { return m_menuDelayMs; }
    void setMenuDelayMs(int ms);

    // The tap on the card of `service` ("DINEIN" or "TAKEAWAY"), the card already chosen
    // included. A seat picker closed without a seat clears the whole choice and the diner stays
    // on the screen.
    Q_INVOKABLE void chooseService(const QString &service);
    // The name on the card of `service` (ServiceNames::displayName).
    Q_INVOKABLE static QString serviceName(const QString &service, bool seatService);

signals:
    void menuDelayMsChanged();

private:
    QCoro::Task<> run(QString service);
    static void buildMenuAhead();

    QPointer<ServiceSelectionController> m_selection;
    int m_menuDelayMs = kMenuDelayMs;
    int m_generation = 0;
    std::optional<QCoro::Task<>> m_task;
};

} // namespace corvanta

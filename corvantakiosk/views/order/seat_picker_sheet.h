#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class ServiceSelectionController;

// The seat picker: a bottom sheet in which a dine-in diner chooses the screen (hall), the row
// and seat number, and when the order should come. The sheet's page makes one of these for its
// state; it lives as long as the sheet. Only a confirmation stores anything, in the service
// selection.
class SeatPickerSheet : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SeatPickerState)
    Q_PROPERTY(QStringList screens READ screens CONSTANT)
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(QString row READ row NOTIFY changed)
    Q_PROPERTY(QString seatNumber READ seatNumber NOTIFY changed)
    Q_PROPERTY(QString timing READ timing NOTIFY changed)
    Q_PROPERTY(QStringList rows READ rows NOTIFY changed)
    Q_PROPERTY(int maxNumber READ maxNumber NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString timingText READ timingText NOTIFY changed)
    // The two timing codes the sheet offers.
    Q_PROPERTY(QString asapTiming READ asapTiming CONSTANT)
    Q_PROPERTY(QString breakTiming READ breakTiming CONSTANT)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(QString rowStepTitle READ rowStepTitle NOTIFY changed)
public:
    static constexpr const char *kPage = "qrc:/qt/qml/Corvanta/views/order/SeatPickerSheet.qml";
    static constexpr int kDefaultMaxNumber = 50;
    static constexpr const char *kTimingAsap = "ASAP";
    static constexpr const char *kTimingBreak = "BREAK_TIME";

    // Takes the screens of the store settings and the screen and timing the service
    // selection holds.
    explicit SeatPickerSheet(QObject *parent = nullptr);

    // Opens the sheet over the current page and waits until it closes, however it closes;
    // then whether the service selection holds a seat (so a cancelled sheet answers true
    // when a seat had been stored before).
    static QCoro::Task<bool> show();

    QStringList screens() const { return m_screens; }
    QString screen() const { return m_screen; }
    QString row() const { return m_row; }
    QString seatNumber() const { return m_seatNumber; }
    QString timing() const { return m_timing; }
    // The rows and the highest seat number of the chosen screen's range: "A" to "Z" and 50
    // when it has none.
    QStringList rows() const;
    int maxNumber() const;
    bool ready() const;
    QString timingText() const;
    // "ASAP" for "ASAP", "Break time" for "BREAK_TIME", any other value unchanged.
    static QString timingTextFor(const QString &timing);
    static QString asapTiming() { return QString::fromLatin1(kTimingAsap); }
    static QString breakTiming() { return QString::fromLatin1(kTimingBreak); }
    QString mainButtonText() const;
    QString rowStepTitle() const;

    Q_INVOKABLE void pickScreen(const QString &screen);
    Q_INVOKABLE void pickRow(const QString &row);
    Q_INVOKABLE void pickNumber(const QString &number);
    Q_INVOKABLE void pickTiming(const QString &timing);
    // Stores the seat in the service selection and closes the sheet; nothing unless ready.
    Q_INVOKABLE void confirm();
    // Closes the sheet; nothing is stored.
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QPointer<ServiceSelectionController> m_selection;
    QStringList m_screens;
    QString m_screen;
    QString m_row;
    QString m_seatNumber;
    QString m_timing;
};

} // namespace corvanta

#pragma once

#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace corvanta {

// State of the staff "Secure Access" dialog: four PIN slots, the message line and the PIN
// check. The dialog only shows this state and passes key presses on. The slots and the
// message are emptied whenever the dialog closes, however it closes. After too many wrong
// PINs in a row the keypad refuses input for a while; the entered digits are never logged.
class PinEntryController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList digits READ digits NOTIFY pinChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
    Q_PROPERTY(QString lockedText READ lockedMessage CONSTANT)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
public:
    static constexpr int kPinLength = 4;
    // Wrong PINs in a row allowed before the keypad locks.
    static constexpr int kFreeAttempts = 5;
    static constexpr const char *kDialogPage = "qrc:/qt/qml/Corvanta/common/PinEntryDialog.qml";
    static constexpr const char *kSettingsRoute = "/settings";

    struct Durations
    {
        // The first lock-out; each further wrong PIN doubles it.
        std::chrono::milliseconds lockout {std::chrono::seconds(30)};
    };

    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit PinEntryController(QObject *parent);

    // QML's singleton: the registered instance.
    static PinEntryController *create(QQmlEngine *, QJSEngine *);
    explicit PinEntryController(Durations durations, QObject *parent = nullptr);
    ~PinEntryController() override;

    QStringList digits() const { return m_pin; }
    QStringList pin() const { return m_pin; }
    QString errorText() const { return m_errorText; }
    bool locked() const { return m_lockTimer.isActive(); }
    bool dialogOpen() const { return m_dialogOpen; }
    int failedAttempts() const { return m_failedAttempts; }
    // How long the current (or the last) lock-out lasts.
    std::chrono::milliseconds lockoutLength() const { return m_lockoutLength; }

    // The PIN that opens the settings: the store record's admin PIN, or the installation's
    // fallback PIN while the store record has none. Worked out anew at every check.
    QString securePin() const;
    // Tests replace where the two PINs come from; an empty function restores the default.
    void setPinSources(std::function<QString()> adminPin, std::function<QString()> fallbackPin);

    Q_INVOKABLE void addDigit(const QString &digit);
    Q_INVOKABLE void deleteDigit();
    Q_INVOKABLE void checkPin();
    Q_INVOKABLE void closeDialog();
    // Opens the dialog over a transparent barrier; a tap outside it closes it.
    Q_INVOKABLE void openDialog();

    static QString lockedMessage();

signals:
    void pinChanged();
    void errorTextChanged();
    void lockedChanged();
    void dialogOpenChanged();

private:
    QCoro::Task<> showDialog();
    void _clearAll();
    void setErrorText(const QString &text);
    void registerFailure();

    Durations m_durations;
    QStringList m_pin;
    QString m_errorText;
    int m_failedAttempts = 0;
    std::chrono::milliseconds m_lockoutLength {0};
    QTimer m_lockTimer;
    bool m_dialogOpen = false;
    std::optional<QCoro::Task<>> m_dialogTask;
    std::function<QString()> m_adminPin;
    std::function<QString()> m_fallbackPin;
};

} // namespace corvanta

/*
 * Keeps the typed digits and message of the staff PIN dialog and decides whether they open the
 * settings. Digits fill the slots from the left, and checkPin compares the joined text with a PIN
 * read afresh from its sources. Wrong PINs add up to a lock-out, and the running timer is itself
 * the lock. A coroutine waits for the dialog to go away and then clears what was typed.
 */
#include "corvantakiosk/view_models/pin_entry_controller.h"

#include "corvantakiosk/utils/qml_module.h"

#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"

#include <QColor>
#include <QPointer>
#include <QUrl>

namespace corvanta {

PinEntryController *PinEntryController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<PinEntryController>("PinEntryController");
}

namespace {

QString storeAdminPin()
{
    return StoreInfoManager::adminPin();
}

QString installationFallbackPin()
{
    return InstallationSettings::current().staffFallbackPin;
}

// Longest lock-out; doubling stops here so the length never overflows.
constexpr std::chrono::milliseconds kLongestLockout = std::chrono::hours(24);

} // namespace

PinEntryController::PinEntryController(QObject *parent)
    : PinEntryController(Durations {}, parent)
{ }

PinEntryController::PinEntryController(Durations durations, QObject *parent)
    : QObject(parent)
    , m_durations(durations)
    , m_pin(kPinLength, QString())
    , m_adminPin(storeAdminPin)
    , m_fallbackPin(installationFallbackPin)
{
    // A single-shot timer is already inactive when it times out, so locked() reads false by the
    // time lockedChanged is sent.
    m_lockTimer.setSingleShot(true);
    connect(&m_lockTimer, &QTimer::timeout, this, [this] {
        if (m_errorText == lockedMessage())
            setErrorText(QString());
        emit lockedChanged();
    });
}

PinEntryController::~PinEntryController() = default;

QString PinEntryController::lockedMessage()
{
    return QStringLiteral("Too many incorrect PINs. Please wait before trying again.");
}

QString PinEntryController::securePin() const
{
    const QString admin = m_adminPin();
    return admin.isEmpty() ? m_fallbackPin() : admin;
}

void PinEntryController::setPinSources(
    std::function<QString()> adminPin, std::function<QString()> fallbackPin)
{
    m_adminPin = adminPin ? std::move(adminPin) : storeAdminPin;
    m_fallbackPin = fallbackPin ? std::move(fallbackPin) : installationFallbackPin;
}

void PinEntryController::addDigit(const QString &digit)
{
    if (locked())
        return;
    // An empty text marks a free slot: after "1", the digit "2" goes into the second slot. With no
    // free slot the key press is ignored.
    const auto slot = std::find(m_pin.begin(), m_pin.end(), QString());
    if (slot == m_pin.end())
        return;
    *slot = digit;
    emit pinChanged();
    setErrorText(QString());
}

void PinEntryController::deleteDigit()
{
    if (locked())
        return;
    // Searches from the right, so the digit typed last goes first.
    for (auto slot = m_pin.rbegin(); slot != m_pin.rend(); ++slot) {
        if (!slot->isEmpty()) {
            slot->clear();
            emit pinChanged();
            break;
        }
    }
    setErrorText(QString());
}

void PinEntryController::checkPin()
{
    if (locked())
        return;
    const QString entered = m_pin.join(QString());
    // An incomplete entry keeps its digits and does not count as a wrong PIN.
    if (entered.size() < kPinLength) {
        setErrorText(QStringLiteral("Please enter all 4 digits."));
        return;
    }
    if (entered == securePin()) {
        // Only a correct PIN resets the count; closing the dialog or waiting out a lock does not.
        m_failedAttempts = 0;
        _clearAll();
        platform::Notices::instance().closeTop();
        platform::Navigator::instance().pushNamed(QString::fromLatin1(kSettingsRoute));
        return;
    }
    m_pin.fill(QString());
    emit pinChanged();
    registerFailure();
}

void PinEntryController::registerFailure()
{
    ++m_failedAttempts;
    if (m_failedAttempts < kFreeAttempts) {
        setErrorText(QStringLiteral("Incorrect PIN. Please try again."));
        return;
    }
    // The fifth wrong PIN in a row locks for the base length, each further one for twice the
    // one before.
    auto length = m_durations.lockout;
    // With the 30 second base, the fifth wrong PIN skips the loop and locks for 30 seconds, the
    // sixth for 60 and the seventh for 120. The sixteenth gives 61440 seconds; the seventeenth
    // would give 122880 and is cut to 86400, which is 24 hours. The loop ends once the limit is
    // reached, however high the count.
    for (int extra = m_failedAttempts - kFreeAttempts; extra > 0 && length < kLongestLockout;
         --extra)
        length *= 2;
    m_lockoutLength = std::min(length, kLongestLockout);
    m_lockTimer.start(m_lockoutLength);
    setErrorText(lockedMessage());
    // Sent after the timer has started, so that watchers reading locked() see true.
    emit lockedChanged();
}

void PinEntryController::closeDialog()
{
    _clearAll();
    platform::Notices::instance().closeTop();
}

void PinEntryController::openDialog()
{
    if (m_dialogOpen)
        return;
    // Drops the finished task of the previous opening before the new one takes its place.
    m_dialogTask.reset();
    m_dialogTask.emplace(showDialog());
}

QCoro::Task<> PinEntryController::showDialog()
{
    QPointer<PinEntryController> self(this);
    m_dialogOpen = true;
    emit dialogOpenChanged();
    auto shown = platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(kDialogPage)), {}, true, QColor(Qt::transparent));
    co_await shown;
    // The controller can be destroyed while the dialog is open; its members must not be touched
    // then.
    if (!self)
        co_return;
    // However the dialog went away (a button or a tap outside it), nothing typed stays.
    _clearAll();
    m_dialogOpen = false;
    emit dialogOpenChanged();
}

void PinEntryController::_clearAll()
{
    // Compares first, so clearing slots that are already empty sends no pinChanged. closeDialog
    // relies on this, as showDialog clears again once the dialog is gone.
    if (m_pin != QStringList(kPinLength, QString())) {
        m_pin.fill(QString());
        emit pinChanged();
    }
    setErrorText(QString());
}

void PinEntryController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

} // namespace corvanta

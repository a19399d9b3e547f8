/*
 * Runs the screen that follows a paid order: it waits for the print run it was handed, then counts
 * down and replaces the page stack by the home route. The constructor begins to follow the prints
 * at once, whether or not open() has been called, and the end of that run starts the countdown.
 * Sending an e-bill halts the timer, and the reply restarts it from another number if the prints
 * are done. m_left is the shared stop flag: leave() sets it once, and the print end, the tick and
 * the e-bill reply test it before changing anything.
 */
#include "corvantakiosk/views/order/print_confirmation_state.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/contact_controller.h"

#include "platform/navigation/navigator.h"

#include <QPointer>

#include <algorithm>

namespace corvanta {

std::optional<QString> kioskCustomerPhone(const ContactController *contact)
{
    if (!contact)
        return std::nullopt;
    return contact->trimmedNumber();
}

int kioskKotCount(const PrinterProvider *printers)
{
    // With kitchen printing switched off the list of printers is not consulted, so a connected
    // kitchen printer still gives 0.
    if (!printers || !printers->kotPrintEnabled())
        return 0;
    const auto connected = printers->connectedPrinters();
    // Any single match is enough: three connected kitchen printers give 1 as well.
    const bool kitchen = std::any_of(connected.cbegin(), connected.cend(),
        [](const thermal_printing::ThermalPrinter &printer) { return printer.forKitchen; });
    return kitchen ? 1 : 0;
}

QString maskedPhone(const QString &phone)
{
    if (phone.size() <= 4)
        return phone;
    // The length stays the same: "9876543210" becomes "98", six bullets and "10". The guard above
    // keeps the repeat count at 1 or more.
    return phone.left(2) + QString(phone.size() - 4, QChar(0x2022)) + phone.right(2);
}

PrintConfirmationState::PrintConfirmationState(
    Order order, QCoro::Task<> printing, ApiService *api, Durations durations, QObject *parent)
    : QObject(parent)
    , m_order(std::move(order))
    , m_api(api)
    , m_durations(durations)
    , m_secondsLeft(durations.countdownSeconds)
{
    m_countdown.setInterval(int(m_durations.tick.count()));
    connect(&m_countdown, &QTimer::timeout, this, &PrintConfirmationState::_tick);
    // The coroutine takes the print task over as its own parameter, so the task's life does not
    // hang on a member of this object.
    runInBackground(_followPrint(std::move(printing)));
}

PrintConfirmationState::~PrintConfirmationState() = default;

void PrintConfirmationState::open()
{
    auto &navigator = platform::Navigator::instance();
    navigator.offAllNamed(QString::fromLatin1(kRoute), QVariant::fromValue<QObject *>(this));
    // The new page's key is read straight after the stack was replaced, because the handler below
    // needs it to tell its own page's removal from that of others.
    const QVariantList pages = navigator.pages();
    m_pageKey = pages.isEmpty() ? QString() : pages.constLast().toMap().value("key").toString();
    connect(&navigator, &platform::Navigator::pageRemoved, this, [this](const QString &key) {
        if (key == m_pageKey)
            leave();
    });
    m_opened = true;
    diag(QStringLiteral("Print confirmation: opened for ") + m_order.orderSerialNo);
    emit shownChanged();
}

void PrintConfirmationState::leave()
{
    // Leaving can be announced twice, by the removed page and by goHome(); the guard makes
    // shownChanged go out once.
    if (m_left)
        return;
    m_left = true;
    m_countdown.stop();
    emit shownChanged();
}

QString PrintConfirmationState::kotTitle() const
{
    return tr("Collect %n KOT(s)", nullptr, m_order.kotCount);
}

bool PrintConfirmationState::canOfferEBill() const
{
    // sendEBill() relies on this test: _sendEBill() reads m_api and the order id without checking
    // them again.
    return m_api && m_order.orderId && m_order.customerPhone && !m_order.customerPhone->isEmpty();
}

QString PrintConfirmationState::maskedNumber() const
{
    return maskedPhone(m_order.customerPhone.value_or(QString()));
}

QString PrintConfirmationState::countdownText() const
{
    return tr("Returning to home in %n second(s)...", nullptr, m_secondsLeft);
}

QString PrintConfirmationState::eBillButtonText() const
{
    if (m_eBillState == QStringLiteral("sending"))
        return tr("Sending…");
    return tr("Send e-Bill to %1").arg(maskedNumber());
}

void PrintConfirmationState::setPaymentUnrecorded(bool unrecorded)
{
    if (m_order.paymentUnrecorded == unrecorded)
        return;
    m_order.paymentUnrecorded = unrecorded;
    emit seeStaffChanged();
}

// A failed print run is not reported here: the diner is told the prints are ready either way.
QCoro::Task<> PrintConfirmationState::_followPrint(QCoro::Task<> printing)
{
    // The object may be deleted while the prints run, so after the wait members are reached only
    // through this pointer, once it has been found non-null.
    QPointer<PrintConfirmationState> self(this);
    try {
        co_await std::move(printing);
    } catch (const std::exception &error) {
        diag(QStringLiteral("The print run failed: ") + QString::fromUtf8(error.what()));
    }
    if (self && !self->m_left)
        self->_onPrintDone();
}

void PrintConfirmationState::_onPrintDone()
{
    if (m_printDone)
        return;
    m_printDone = true;
    diag(QStringLiteral("Print confirmation: prints done"));
    emit printDoneChanged();
    _startCountdown();
}

void PrintConfirmationState::_startCountdown()
{
    // Stopping first gives the number on show a whole tick before it changes, even if the timer
    // was already running.
    m_countdown.stop();
    if (m_left)
        return;
    m_countdown.start();
}

void PrintConfirmationState::_tick()
{
    if (m_left) {
        m_countdown.stop();
        return;
    }
    // Zero is not shown: with 20 seconds, 19 ticks bring the number to 1 and the 20th goes home.
    if (m_secondsLeft > 1) {
        _setSecondsLeft(m_secondsLeft - 1);
        return;
    }
    m_countdown.stop();
    goHome();
}

void PrintConfirmationState::goHome()
{
    if (m_left)
        return;
    m_countdown.stop();
    platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
    // Without a page on the stack (nothing opened it) nothing else tells it that it left.
    leave();
}

void PrintConfirmationState::sendEBill()
{
    // "idle" and "failed" pass, so a failed bill can be sent again, while one under way or already
    // sent cannot be doubled.
    if (!canOfferEBill() || m_left || m_eBillState == QStringLiteral("sending")
        || m_eBillState == QStringLiteral("sent"))
        return;
    runInBackground(_sendEBill());
}

QCoro::Task<> PrintConfirmationState::_sendEBill()
{
    QPointer<PrintConfirmationState> self(this);
    // The countdown stands still at its number while the bill is on its way.
    m_countdown.stop();
    const quint64 request = ++m_eBillRequest;
    _setEBillState(QStringLiteral("sending"));
    // Stays false when the call throws, so an exception and a refused bill both end as "failed".
    bool sent = false;
    try {
        auto pending = m_api->sendEBill(*m_order.orderId);
        sent = co_await std::move(pending);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Sending the e-bill failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self || self->m_left || request != self->m_eBillRequest) {
        diag(QStringLiteral("Print confirmation: the e-bill reply came after the screen left"));
        co_return;
    }
    diag(sent ? QStringLiteral("Print confirmation: e-bill sent")
              : QStringLiteral("Print confirmation: e-bill failed"));
    self->_setEBillState(sent ? QStringLiteral("sent") : QStringLiteral("failed"));
    // With the prints still running no timer starts here; _onPrintDone() starts it later.
    // Otherwise the number is set anew after success and failure alike: with the defaults, 4
    // seconds left become 12.
    if (self->m_printDone) {
        self->_setSecondsLeft(self->m_durations.afterEBillSeconds);
        self->_startCountdown();
    }
}

void PrintConfirmationState::_setEBillState(const QString &state)
{
    if (m_eBillState == state)
        return;
    m_eBillState = state;
    emit eBillStateChanged();
}

void PrintConfirmationState::_setSecondsLeft(int seconds)
{
    if (m_secondsLeft == seconds)
        return;
    m_secondsLeft = seconds;
    emit secondsLeftChanged();
}

} // namespace corvanta

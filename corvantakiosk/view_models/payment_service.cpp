/*
 * Turns the events of a card checkout client into status updates for the back-office and notices
 * for the customer. The constructor looks up the services it works with; onInit then makes the
 * client and binds a handler to each of three events. Success and failure each start a background
 * coroutine that sends the payment controller's order ids with the cart's rounded total. A
 * confirmed success goes on to the print confirmation.
 */
#include "corvantakiosk/view_models/payment_service.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"

#include "core_package/json/json.h"
#include "platform/navigation/notices.h"

namespace corvanta {

namespace cj = core::json;

namespace {

void showNotice(const QString &title, const QString &message, int durationMs)
{
    platform::Notices::instance().showNotice(
        title, message, platform::Notices::Position::Top, durationMs);
}

// An absent key and a JSON null both give no value, so a caller's value_or covers the two cases
// with one fallback text.
std::optional<QString> textField(const cj::Json &response, std::string_view key)
{
    const cj::Json *value = cj::find(response, key);
    if (!value || value->is_null())
        return std::nullopt;
    return cj::textForm(*value);
}

cj::Json idList(const QList<int> &ids)
{
    cj::Json list = cj::Json::array();
    for (const int id : ids)
        list.push_back(id);
    return list;
}

} // namespace

PaymentService::PaymentService(CardCheckoutFactory checkout, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(checkout))
{
    auto &registry = platform::ServiceRegistry::instance();
    m_cart = registry.find<CartController>();
    m_api = registry.find<ApiService>();
    m_payment = registry.find<PaymentController>();
    registry.find<AuthController>();
}

PaymentService::~PaymentService()
{
    if (m_checkout)
        m_checkout->clear();
}

void PaymentService::onInit()
{
    _initializeRazorpay();
}

void PaymentService::onClose()
{
    if (m_checkout)
        m_checkout->clear();
}

void PaymentService::_initializeRazorpay()
{
    m_checkout = m_factory ? m_factory() : std::make_unique<DormantCardCheckout>();
    // Turns null when the service is destroyed, so a callback that comes later does nothing.
    QPointer<PaymentService> self(this);
    m_checkout->on(QString::fromLatin1(CardCheckout::kPaymentSuccess), [self](const Json &r) {
        if (self)
            self->_handlePaymentSuccess(r);
    });
    m_checkout->on(QString::fromLatin1(CardCheckout::kPaymentError), [self](const Json &r) {
        if (self)
            self->_handlePaymentError(r);
    });
    m_checkout->on(QString::fromLatin1(CardCheckout::kExternalWallet), [self](const Json &r) {
        if (self)
            self->_handleExternalWallet(r);
    });
}

void PaymentService::_handlePaymentSuccess(const Json &response)
{
    runInBackground(_recordSuccess(textField(response, "payment_id").value_or(QString())));
}

QCoro::Task<> PaymentService::_recordSuccess(QString paymentId)
{
    QPointer<PaymentService> self(this);
    try {
        if (!m_payment)
            throw ApiError(QStringLiteral("PaymentController is not registered"));
        // A copy taken before the wait: the first id used for printing below belongs to the list
        // that was sent, even if the controller's orders change meanwhile.
        const QList<int> ids = m_payment->orderIds();
        auto pending = m_api->updatePaymentStatus(idList(ids), QStringLiteral("ONLINE"),
            QStringLiteral("success"), paymentId, m_cart->money().rounded);
        const Json result = co_await std::move(pending);
        // Either object can be destroyed during the wait, so this check has to come before any
        // member is touched again.
        if (!self || !m_payment)
            co_return;
        // Only a JSON true confirms the update. An absent or different value throws, and so ends
        // in the same error notice as a failed request.
        const Json *success = cj::find(result, "success");
        if (!(success && *success == Json(true)))
            throw ApiError(cj::textFormOr(result, "message"));
        showNotice(QStringLiteral("Success"), QStringLiteral("Payment Successful"), 2000);
        // Orders 31 and 32 give 31 to both the screen and the printing; with no orders the screen
        // gets no id and the printing gets 0.
        const std::optional<qint64> firstId
            = ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
        m_payment->screens()->showPrintConfirmation(m_payment->orderSerialNo(), firstId,
            m_payment->printAndClearAfterOnlinePayment(firstId.value_or(0)));
    } catch (const std::exception &error) {
        // Uses no member, because an exception from the request can arrive after the service is
        // gone.
        diag(QStringLiteral("Card payment update failed: ") + QString::fromUtf8(error.what()));
        showNotice(QStringLiteral("Error"),
            QStringLiteral("Payment recorded but status update failed. Please contact support."),
            5000);
    }
}

void PaymentService::_handlePaymentError(const Json &response)
{
    const QString message
        = textField(response, "message").value_or(QStringLiteral("Unknown error occurred"));
    const cj::Json *code = cj::find(response, "code");
    // Only a numeric code is passed on; a missing code or one given as text is reported as empty.
    const QString codeText = code && code->is_number() ? cj::textForm(*code) : QString();
    showNotice(QStringLiteral("Error"), QStringLiteral("Payment Failed: ") + message, 3000);
    runInBackground(_updateFailedPayment(codeText));
}

// Sends the error code in the argument where the success road sends the payment id. The reply is
// not examined, and a failed request only leaves a diagnostic line. No member is used after the
// wait.
QCoro::Task<> PaymentService::_updateFailedPayment(QString code)
{
    try {
        const QList<int> ids = m_payment ? m_payment->orderIds() : QList<int>();
        auto pending = m_api->updatePaymentStatus(idList(ids), QStringLiteral("ONLINE"),
            QStringLiteral("failed"), code, m_cart->money().rounded);
        co_await std::move(pending);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Failed payment update failed: ") + QString::fromUtf8(error.what()));
    }
}

void PaymentService::_handleExternalWallet(const Json &response)
{
    showNotice(QStringLiteral("Info"),
        QStringLiteral("External Wallet Selected: ")
            + textField(response, "wallet_name").value_or(QStringLiteral("Unknown wallet")),
        3000);
}

} // namespace corvanta

/*
 * Opens the print confirmation with sample data, steered by an environment variable.
 * installFromEnvironment() creates the object, which waits for the route to become "/home" and
 * then queues open(). That starts a coroutine which may place a small order, fills in an order
 * record from the settings and hands it to the payment screens with a print task that either ends
 * at once or stays pending. A failed or skipped order doesn't stop the preview: the confirmation
 * then opens with a fixed serial number and no order id.
 */
#include "corvantakiosk/views/order/print_confirmation_preview.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/views/order/app_payment_screens.h"

#include "platform/navigation/navigator.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QUrl>

#include <chrono>

namespace corvanta {

namespace {

// Prints that never end: the confirmation stays in its printing state.
QCoro::Task<> endlessPrints(QObject *owner)
{
    // Nothing here emits the signal, so the await stays pending; the owner as parent deletes the
    // object in the end.
    auto *never = new CompletionSignal;
    never->setParent(owner);
    co_await qCoro(never, &CompletionSignal::finished);
}

QCoro::Task<> finishedPrints()
{
    co_return;
}

// Orders are placed for a preview only on a back-office on this machine, never on an outlet's.
bool backOfficeIsLocal()
{
    // QUrl gives an IPv6 host without its brackets, hence "::1". The match is exact: an empty host
    // or another machine's name counts as not local.
    const QString host = QUrl(EnvironmentConfig::apiBaseUrl()).host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
        || host == QLatin1String("::1");
}

} // namespace

void PrintConfirmationPreview::installFromEnvironment(AppPaymentScreens *screens, ApiService *api)
{
    const QString settings = qEnvironmentVariable(kVariable);
    if (settings.isEmpty() || !screens)
        return;
    // Owned by screens through the QObject parent. The api pointer is used later, in open(), so it
    // must still be valid then; null just skips the order.
    new PrintConfirmationPreview(settings, screens, api);
}

PrintConfirmationPreview::PrintConfirmationPreview(
    QString settings, AppPaymentScreens *screens, ApiService *api)
    : QObject(screens)
    , m_settings(std::move(settings))
    , m_screens(screens)
    , m_api(api)
{
    auto &navigator = platform::Navigator::instance();
    connect(&navigator, &platform::Navigator::currentRouteChanged, this, [this] {
        if (platform::Navigator::instance().currentRoute() != QLatin1String("/home"))
            return;
        // Disconnecting first makes this a one-time trigger; later returns to "/home" open
        // nothing.
        disconnect(&platform::Navigator::instance(), nullptr, this, nullptr);
        // After the attract screen's own arrival has been handled.
        QMetaObject::invokeMethod(this, &PrintConfirmationPreview::open, Qt::QueuedConnection);
    });
}

QString PrintConfirmationPreview::setting(const QString &name) const
{
    for (const QString &pair : m_settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // The first match wins, and a pair without "=" or without a name is skipped. In
        // "print=running, staff=1" the name " staff" is trimmed and gives "1"; a missing name
        // gives an empty string.
        if (equals > 0 && pair.left(equals).trimmed() == name)
            return pair.mid(equals + 1).trimmed();
    }
    return {};
}

void PrintConfirmationPreview::open()
{
    // The pointer is passed as a parameter, not captured: parameters live in the coroutine's
    // frame, while the lambda with its captures would be gone after the first suspension.
    runInBackground([](QPointer<PrintConfirmationPreview> self) -> QCoro::Task<> {
        std::optional<qint64> id;
        QString serialNo = QStringLiteral("K-1001");
        if (self->m_api && backOfficeIsLocal()) {
            try {
                auto placing = self->m_api->placeDiningOrder(core::json::Json {{"branch_id", 1},
                    {"items", "[]"}, {"order_type", 10}, {"payment_method", 1}, {"total", "0.0"}});
                const DiningOrderResponse placed = co_await std::move(placing);
                id = placed.id;
                serialNo = placed.orderSerialNo;
            } catch (const std::exception &error) {
                diag(
                    QStringLiteral("Preview order not placed: ") + QString::fromUtf8(error.what()));
            }
        }
        // This object may have been destroyed while the order was being placed, so check before
        // touching its settings or screens.
        if (!self)
            co_return;
        PrintConfirmationState::Order order;
        order.orderSerialNo = serialNo;
        order.orderId = id;
        order.customerPhone = QStringLiteral("9876543210");
        order.kotCount = self->setting(QStringLiteral("kot")) == QLatin1String("1") ? 1 : 0;
        order.paymentUnrecorded = self->setting(QStringLiteral("staff")) == QLatin1String("1");
        const bool printing = self->setting(QStringLiteral("print")) == QLatin1String("running");
        // The countdown holds still for the picture.
        const PrintConfirmationState::Durations held {std::chrono::hours(1), 20, 12};
        // Any "print" value other than "running", a missing one included, gets prints that are
        // already finished.
        PrintConfirmationState *state = self->m_screens->openPrintConfirmation(
            std::move(order), printing ? endlessPrints(self) : finishedPrints(), held);
        if (state && self->setting(QStringLiteral("ebill")) == QLatin1String("send"))
            state->sendEBill();
    }(QPointer<PrintConfirmationPreview>(this)));
}

} // namespace corvanta

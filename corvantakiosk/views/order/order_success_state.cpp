/*
 * Copies the cart's lines and amounts in the constructor, then counts down to a jump to "/home".
 * Later cart changes don't reach the copied rows and totals, so clearCart() can empty the cart
 * while the page still shows the order. The order number is not copied but read from the payment
 * controller on request. A timer drives _tick() until the countdown ends or the page is removed.
 * The durations are shared by the whole process and read once per state, so setDurations() must
 * run before the state is made.
 */
#include "corvantakiosk/views/order/order_success_state.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/money_rounding.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

OrderSuccessState::Durations &processDurations()
{
    static OrderSuccessState::Durations durations;
    return durations;
}

} // namespace

void OrderSuccessState::setDurations(Durations durations)
{
    processDurations() = durations;
}

OrderSuccessState::Durations OrderSuccessState::durations()
{
    return processDurations();
}

OrderSuccessState::Instructions OrderSuccessState::instructionsFor(
    const std::optional<QString> &service, bool seatService)
{
    // With no service chosen the text is that of "TAKEAWAY", as it is for any value other than
    // exactly "DINEIN"; seatService matters for dine-in alone.
    if (service.value_or(QStringLiteral("TAKEAWAY")) == QStringLiteral("DINEIN")) {
        if (seatService)
            return {tr("Stay in your seat"), tr("We'll bring your order to you.")};
        return {tr("Please take a seat at your table"),
            tr("Your food is being cooked with love, payment can wait!")};
    }
    return {tr("Head to the counter for payment"),
        tr("We'll have your order ready once payment is made\u2014hurry back! \U0001F4B3")};
}

QString OrderSuccessState::orderNumberText(const QString &serialNo)
{
    const QString serial = serialNo.trimmed();
    return serial.isEmpty() ? QString() : QStringLiteral("#") + serial;
}

QString OrderSuccessState::orderNumber() const
{
    QString serial = m_payment ? m_payment->orderSerialNo() : QString();
    // The variable is read when the controller is gone or its serial is blank; if it is unset too,
    // the result stays empty.
    if (serial.trimmed().isEmpty())
        serial = qEnvironmentVariable(kPictureSerialVariable);
    return orderNumberText(serial);
}

OrderSuccessState::OrderSuccessState(QObject *parent)
    : QObject(parent)
    , m_items({"key", "name", "thumbImage", "quantity", "totalPrice"})
    , m_currency(AppConfig::currencySymbol())
{
    auto &registry = platform::ServiceRegistry::instance();
    m_cart = registry.tryFind<CartController>();
    m_payment = registry.tryFind<PaymentController>();
    if (m_payment) {
        connect(m_payment, &PaymentController::orderSerialNoChanged, this,
            &OrderSuccessState::orderNumberChanged);
    }
    const OffersController *offers = registry.tryFind<OffersController>();
    const ServiceSelectionController *selection = registry.tryFind<ServiceSelectionController>();

    if (m_cart) {
        QList<QVariantList> rows;
        int position = 0;
        for (const CartItem &line : m_cart->items()) {
            // The values follow the order of the role names given to m_items. The position serves
            // as key, so two lines with the same name stay distinct.
            rows.append({position++, line.name, line.thumbImage, line.quantity,
                line.formattedTotalPrice(m_currency)});
        }
        m_items.setRows(std::move(rows));
        m_subtotal = m_cart->subtotal();
        m_packagingCharge = m_cart->packagingCharge();
        const double offerDiscount = offers ? offers->totalDiscount() : 0.0;
        // For example, 200 + 10 tax + 5 packaging - 20 discount - 15 offers gives 180; discounts
        // larger than the sum give 0, not a negative total.
        m_total = std::max(0.0,
            m_cart->totalAmount() + m_cart->exclusiveTaxTotal() + m_packagingCharge
                - m_cart->discountAmount() - offerDiscount);
    }
    m_roundedTotal = MoneyRounding::roundForMethod(AppConfig::roundingMethod(), m_total);
    m_instructions = instructionsFor(selection ? selection->selectedService() : std::nullopt,
        StoreInfoManager::seatServiceEnabled());

    // Made while its page is being built, on top of the stack.
    auto &navigator = platform::Navigator::instance();
    const QVariantList pages = navigator.pages();
    if (!pages.isEmpty())
        m_pageKey = pages.constLast().toMap().value(QStringLiteral("key")).toString();
    connect(&navigator, &platform::Navigator::pageRemoved, this, [this](const QString &key) {
        // The state may outlive its page's place on the stack; a timer still running then would
        // throw the diner back to "/home" from another page.
        if (!m_pageKey.isEmpty() && key == m_pageKey)
            m_timer.stop();
    });

    const Durations timing = durations();
    m_secondsLeft = timing.countdownSeconds;
    m_timer.setInterval(int(timing.tick.count()));
    connect(&m_timer, &QTimer::timeout, this, &OrderSuccessState::_tick);
    m_timer.start();
}

OrderSuccessState::~OrderSuccessState() = default;

bool OrderSuccessState::showRoundedTotal() const
{
    // The tolerance keeps floating-point noise from showing a second total: 180.4 against 180
    // differs by 0.4 and shows it, equal amounts don't.
    return std::abs(m_roundedTotal - m_total) > 0.001;
}

QString OrderSuccessState::countdownText() const
{
    return tr("Redirecting in %1 seconds...").arg(m_secondsLeft);
}

QString OrderSuccessState::money(double amount) const
{
    return MoneyText::amount(amount, m_currency);
}

void OrderSuccessState::clearCart()
{
    if (m_cleared || !m_cart)
        return;
    // Set before the clearing starts, so a repeated call doesn't start a second one.
    m_cleared = true;
    runInBackground(m_cart->clearCart());
}

void OrderSuccessState::_tick()
{
    // Zero is shown for one full tick: from 20, twenty ticks reach 0 and the twenty-first leaves
    // the page.
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
        emit secondsLeftChanged();
        return;
    }
    m_timer.stop();
    platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
}

} // namespace corvanta

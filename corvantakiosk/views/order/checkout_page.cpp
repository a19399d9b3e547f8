/*
 * Holds the rules and the two controllers behind the checkout page: one for the cart lines, the
 * price rows and the service chip, one for the payment panel. The page side rebuilds its models
 * when the cart or the offers change, while the chip texts are worked out on request and refreshed
 * by the selection and the store settings. The panel side offers the payment types the store
 * allows, holds the chosen one, and runs the order through PaymentController. A payment passes
 * from pay() to payNow(), which checks the phone number and the type first and blocks further taps
 * until the order is through.
 */
#include "corvantakiosk/views/order/checkout_page.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/payment_service.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/cart/cart_page_controller.h"
#include "corvantakiosk/views/order/seat_picker_sheet.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace corvanta {

namespace {

QString tr(const char *source)
{
    return QCoreApplication::translate("PaymentOptions", source);
}

platform::ServiceRegistry &registry()
{
    return platform::ServiceRegistry::instance();
}

void showError(const QString &message)
{
    platform::Notices::instance().showNotice(tr("Error"), message, platform::Notices::Position::Top,
        2000, platform::Notices::Kind::Error);
}

} // namespace

// ---- the rules --------------------------------------------------------------------------------

QList<PaymentType> PaymentOptions::paymentTypesFor(const QStringList &modes, bool seatService)
{
    // No configured modes means all three types. Otherwise the configured order is kept, unknown
    // words are dropped, and "online", "upi" and "qr" all become online, so a store that lists two
    // of them gets that type twice.
    QList<PaymentType> types;
    if (modes.isEmpty()) {
        types = {PaymentType::cash, PaymentType::online, PaymentType::card};
    } else {
        for (const QString &mode : modes) {
            const QString word = mode.toLower();
            if (word == QLatin1String("cash"))
                types << PaymentType::cash;
            else if (word == QLatin1String("online") || word == QLatin1String("upi")
                || word == QLatin1String("qr"))
                types << PaymentType::online;
            else if (word == QLatin1String("card"))
                types << PaymentType::card;
        }
    }
    // Cash means paying at the counter, which does not go with service at the seat. If cash was
    // the sole mode, the list would end up empty, so online and card step in: "Cash" with seat
    // service gives online and card.
    if (seatService) {
        types.removeAll(PaymentType::cash);
        if (types.isEmpty())
            types = {PaymentType::online, PaymentType::card};
    }
    return types;
}

QString PaymentOptions::key(PaymentType type)
{
    switch (type) {
    case PaymentType::cash:
        return QStringLiteral("cash");
    case PaymentType::online:
        return QStringLiteral("online");
    case PaymentType::card:
        return QStringLiteral("card");
    case PaymentType::none:
        break;
    }
    return QStringLiteral("none");
}

// Searches through key() instead of having a table of its own, so the two cannot drift apart. An
// unknown or empty key gives none, as does "none" itself.
PaymentType PaymentOptions::fromKey(const QString &key)
{
    for (const PaymentType type : {PaymentType::cash, PaymentType::online, PaymentType::card}) {
        if (PaymentOptions::key(type) == key)
            return type;
    }
    return PaymentType::none;
}

QString PaymentOptions::label(PaymentType type)
{
    switch (type) {
    case PaymentType::cash:
        return tr("Pay at Counter");
    case PaymentType::online:
        return tr("Online / UPI");
    case PaymentType::card:
        return tr("Credit / Debit Card");
    case PaymentType::none:
        break;
    }
    return {};
}

QString PaymentOptions::iconName(PaymentType type)
{
    switch (type) {
    case PaymentType::cash:
        return QStringLiteral("payments");
    case PaymentType::online:
        return QStringLiteral("qr_code_2");
    case PaymentType::card:
        return QStringLiteral("credit_card");
    case PaymentType::none:
        break;
    }
    return QStringLiteral("payment");
}

// An empty result means the number is accepted. An optional number may be left out, but once typed
// it has to be right: "12345" is refused even when no number is required.
std::optional<QString> PaymentOptions::phoneRefusal(const QString &typed, bool mandatory)
{
    if (typed.isEmpty()) {
        if (mandatory)
            return tr("Please enter a mobile number");
        return std::nullopt;
    }
    // Compares with '0' to '9' because QChar::isDigit() would also accept the digits of other
    // scripts. Blanks are not trimmed, so they make the number invalid.
    const bool tenDigits = typed.size() == 10
        && std::all_of(typed.begin(), typed.end(),
            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (!tenDigits)
        return tr("Please enter a valid 10-digit mobile number");
    return std::nullopt;
}

// A chosen seat decides the text by itself for "DINEIN", whatever the seat service setting says,
// as in "Delivery to Seat · A12". Any service other than "DINEIN" is treated as collected by the
// customer.
QString CheckoutChip::text(const QString &service, bool seatService, const QString &seatText)
{
    if (service == QLatin1String("DINEIN")) {
        if (!seatText.isEmpty())
            return tr("Delivery to Seat") + QStringLiteral(" \u00B7 ") + seatText;
        return seatService ? tr("Delivery to Seat") : tr("Dine In");
    }
    return seatService ? tr("Pickup at Counter") : tr("Take Away");
}

CheckoutMoney::Split CheckoutMoney::split(QList<QVariantList> rows)
{
    // Each row is (key, kind, ...), as the cart page's pricing rows are.
    const auto rule = std::find_if(rows.cbegin(), rows.cend(), [](const QVariantList &row) {
        // The size is tested first because row[1] on a shorter row would be out of range.
        return row.size() > 1 && row[1].toString() == QLatin1String("rule");
    });
    // The rule row opens the amount due: charge, charge, rule, total gives two charges and then
    // rule and total. Without a rule the index equals the row count, so all rows are charges and
    // the amount due is empty.
    const qsizetype at = rule - rows.cbegin();
    Split parts;
    // The tail has to be copied before the resize cuts it off.
    parts.amountDue = rows.mid(at);
    rows.resize(at);
    parts.charges = std::move(rows);
    return parts;
}

// ---- the page ---------------------------------------------------------------------------------

CheckoutPageController::CheckoutPageController(QObject *parent)
    : QObject(parent)
    , m_cart(registry().tryFind<CartController>())
    , m_selection(registry().tryFind<ServiceSelectionController>())
    , m_lines({"key", "itemId"})
    , m_charges(CartPageController::pricingRoles())
    , m_amountDue(CartPageController::pricingRoles())
{
    // The page brings an offers controller of its own; the registry keeps the one already
    // registered, so the page works with that one whenever there is one.
    try {
        // The false keeps an instance that is already registered, and the return value is the one
        // in use. If this throws, checkout goes on without offers.
        m_offers = registry().put(std::make_unique<OffersController>(), false);
    } catch (const std::exception &error) {
        diag(QStringLiteral("No offers controller for checkout: ")
            + QString::fromUtf8(error.what()));
    }
    if (m_cart) {
        // The three cart signals lead to the same full rebuild, so it does not matter which of
        // them a change sends, or whether it sends several.
        connect(m_cart, &CartController::cartChanged, this, &CheckoutPageController::rebuild);
        connect(m_cart, &CartController::itemsChanged, this, &CheckoutPageController::rebuild);
        connect(m_cart, &CartController::quantitiesChanged, this, &CheckoutPageController::rebuild);
    } else {
        diag(QStringLiteral("CartController not registered - checkout shows an empty cart"));
    }
    if (m_offers)
        connect(m_offers, &OffersController::offersChanged, this, &CheckoutPageController::rebuild);
    if (m_selection) {
        connect(m_selection, &ServiceSelectionController::selectionChanged, this,
            &CheckoutPageController::chipChanged);
    }
    // The chip's text and whether it can be tapped depend on the seat service setting, so a change
    // in the store info must refresh it too.
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &CheckoutPageController::chipChanged);
    rebuild();
}

void CheckoutPageController::rebuild()
{
    QList<QVariantList> lines;
    if (m_cart) {
        QHash<QString, int> seen;
        for (const CartItem &line : m_cart->items()) {
            const QString base = CartPageController::lineKey(line, 0);
            // Lines with the same base key are numbered by occurrence: the first gets 0, the
            // second 1. Two equal lines in the cart would otherwise share a key.
            lines << QVariantList {CartPageController::lineKey(line, seen[base]++), line.id};
        }
    }
    m_lines.setRows(std::move(lines));
    CheckoutMoney::Split money = CheckoutMoney::split(
        CartPageController::pricingRows(m_cart, m_offers, CartPricing::Style::checkout));
    m_charges.setRows(std::move(money.charges));
    m_amountDue.setRows(std::move(money.amountDue));
    emit cartChanged();
}

bool CheckoutPageController::empty() const
{
    return !m_cart || m_cart->items().isEmpty();
}

int CheckoutPageController::lineCount() const
{
    return m_cart ? int(m_cart->items().size()) : 0;
}

// The other chip methods call this first, as it also proves that the selection exists before they
// use it.
bool CheckoutPageController::showChip() const
{
    return m_selection && m_selection->hasService();
}

QString CheckoutPageController::chipText() const
{
    if (!showChip())
        return {};
    return CheckoutChip::text(m_selection->selectedServiceText(),
        StoreInfoManager::seatServiceEnabled(), m_selection->seatText());
}

// The bag is the icon for every service but "DINEIN", and also the answer when there is no chip at
// all.
QString CheckoutPageController::chipIcon() const
{
    return showChip() && m_selection->selectedServiceText() == QLatin1String("DINEIN")
        ? QStringLiteral("restaurant")
        : QStringLiteral("shopping_bag");
}

bool CheckoutPageController::chipHasSeat() const
{
    return showChip() && m_selection->selectedServiceText() == QLatin1String("DINEIN")
        && !m_selection->seatText().isEmpty();
}

// A tap opens the seat picker, which makes sense when the food is brought to a seat: "DINEIN" with
// seat service switched on.
bool CheckoutPageController::chipTappable() const
{
    return showChip() && m_selection->selectedServiceText() == QLatin1String("DINEIN")
        && StoreInfoManager::seatServiceEnabled();
}

void CheckoutPageController::openCart()
{
    platform::Navigator::instance().replaceNamed(QStringLiteral("/cart"));
}

void CheckoutPageController::browseMenu()
{
    platform::Navigator::instance().replaceNamed(QStringLiteral("/menu"));
}

void CheckoutPageController::tapChip()
{
    // Tested here too, so a call that comes in while the chip is not tappable has no effect.
    if (!chipTappable())
        return;
    // The seat picker writes the new seat to the selection, which the chip follows.
    runInBackground([]() -> QCoro::Task<> {
        // The lambda captures nothing on purpose to keep: its closure object is gone once the call
        // above returns, while the coroutine may still be waiting here, so a capture used
        // afterwards would dangle.
        co_await SeatPickerSheet::show();
    }());
}

// ---- the payment panel ------------------------------------------------------------------------

PaymentOptionsState::PaymentOptionsState(QObject *parent)
    : QObject(parent)
    , m_payment(registry().tryFind<PaymentController>())
    , m_contact(registry().tryFind<ContactController>())
    , m_types({"key", "type", "label", "glyph"})
{
    // The first checkout of the run brings the card gateway service.
    try {
        // As with the offers controller, the false leaves a service registered by an earlier
        // checkout in place.
        registry().put(std::make_unique<PaymentService>(), false);
    } catch (const std::exception &error) {
        diag(QStringLiteral("No card gateway service: ") + QString::fromUtf8(error.what()));
    }
    if (m_payment) {
        // canPay() depends on busy() as well as on the choice, so a change in the controller's
        // state is announced through both signals.
        connect(m_payment, &PaymentController::busyChanged, this, [this] {
            emit busyChanged();
            emit selectedChanged();
        });
    } else {
        diag(QStringLiteral("PaymentController not registered - checkout cannot place orders"));
    }
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &PaymentOptionsState::refreshTypes);
    // The types must be loaded before the count is looked at. A single type is chosen at once, so
    // the customer can pay without picking it.
    refreshTypes();
    if (m_types.count() == 1)
        select(singleType());
}

void PaymentOptionsState::refreshTypes()
{
    const QList<PaymentType> types = PaymentOptions::paymentTypesFor(
        StoreInfoManager::paymentModes(), StoreInfoManager::seatServiceEnabled());
    QList<QVariantList> rows;
    int index = 0;
    for (const PaymentType type : types) {
        const QString key = PaymentOptions::key(type);
        // The index makes the key unique even if the same type comes twice, as "online0" and
        // "online1". The plain key in the second place is what select() takes.
        rows << QVariantList {key + QString::number(index++), key, PaymentOptions::label(type),
            PaymentOptions::iconName(type)};
    }
    m_types.setRows(std::move(rows));
    emit typesChanged();
}

QString PaymentOptionsState::singleType() const
{
    return m_types.count() == 1 ? m_types.value(0, "type").toString() : QString();
}

// Two sources: this panel's own run, and work the payment controller does for anyone else.
bool PaymentOptionsState::busy() const
{
    return m_running || (m_payment && m_payment->busy());
}

bool PaymentOptionsState::canPay() const
{
    return m_selected != PaymentType::none && !busy();
}

QUrl PaymentOptionsState::gatewayLogo() const
{
    QString asset = StoreInfoManager::activeGatewayLogoAsset();
    // Drops the seven characters of "assets/", so "assets/logos/a.png" becomes "logos/a.png";
    // other paths pass unchanged.
    if (asset.startsWith(QLatin1String("assets/")))
        asset = asset.mid(7);
    return appAssetUrl(asset);
}

// An unknown key clears the choice, because fromKey() gives none. Choosing the same type again
// sends no signal.
void PaymentOptionsState::select(const QString &type)
{
    const PaymentType chosen = PaymentOptions::fromKey(type);
    if (chosen == m_selected)
        return;
    m_selected = chosen;
    emit selectedChanged();
}

void PaymentOptionsState::setRunning(bool running)
{
    if (m_running == running)
        return;
    // The flag is set before the signals, so that listeners reading busy() or canPay() in response
    // get the new value.
    m_running = running;
    emit busyChanged();
    emit selectedChanged();
}

void PaymentOptionsState::pay()
{
    if (busy())
        return;
    runInBackground(payNow());
}

QCoro::Task<> PaymentOptionsState::payNow()
{
    // Repeated from pay() because the coroutine can also be started directly.
    if (busy())
        co_return;
    const QString typed = m_contact ? m_contact->mobileNumber() : QString();
    // The phone number is checked before the type, so with both missing the customer sees the
    // phone message; a missing type ends the call without one.
    if (const auto refusal
        = PaymentOptions::phoneRefusal(typed, StoreInfoManager::customerPhoneMandatory())) {
        showError(*refusal);
        co_return;
    }
    // Copied, because the choice could change while the order is being placed.
    const PaymentType type = m_selected;
    if (type == PaymentType::none)
        co_return;
    // A local guarded pointer, since the members may be gone after a wait. It also notices when
    // the controller itself is destroyed.
    const QPointer<PaymentController> payment = m_payment;
    if (!payment) {
        showError(tr("Failed to process order. Please try again."));
        co_return;
    }

    // The panel may be closed while the order is being placed. After the first co_await below,
    // nothing may touch a member without testing this pointer.
    QPointer<PaymentOptionsState> self(this);
    // Set before the first wait, so a second tap finds the panel busy and cannot start another
    // order.
    setRunning(true);
    try {
        if (type == PaymentType::online) {
            co_await payment->initiatePayment();
        } else {
            // Card payments take this road as well as cash: everything that is not online does. No
            // data means that there is no order to confirm, and nothing is opened.
            const std::optional<core::json::Json> data = co_await payment->handleCashPayment();
            if (data && payment) {
                // Taken before the print run clears the order.
                const QString serialNo = payment->orderSerialNo();
                const QList<int> ids = payment->orderIds();
                // The confirmation follows the payment record of the first order. With no ids it
                // gets no id and shows the order without following a record.
                const std::optional<qint64> firstId
                    = ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
                payment->screens()->showPrintConfirmation(
                    serialNo, firstId, payment->printAndClearOrder(*data));
            }
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("Placing the order failed: ") + QString::fromUtf8(error.what()));
        showError(tr("Failed to process order. Please try again."));
    }
    // Placed after the handler, so the panel is released after a success and a failure alike,
    // provided it still exists.
    if (self)
        self->setRunning(false);
}

} // namespace corvanta

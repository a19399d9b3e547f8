/*
 * Presents the registered cart to QML as row models and properties, and passes the customer's taps
 * back to it. A line view keeps a copy of one cart line and reworks its rows when that copy no
 * longer matches. The page controller gathers bursts of cart and offer signals into one queued
 * rebuild of its line and money rows. Actions that need an answer run as background coroutines:
 * they take the line by value, wait for the dialog, then look the cart up again, since the view
 * that started them may be gone by then.
 */
#include "corvantakiosk/views/cart/cart_page_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/views/cart/cart_line_rules.h"
#include "corvantakiosk/views/cart/cart_pricing.h"
#include "corvantakiosk/views/menu/customisation_flow.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include "core_package/json/json_value.h"

#include <QHash>
#include <QJSEngine>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace corvanta {

namespace {

using Json = core::json::Json;

// Milliseconds that remove() leaves between clearing the offers and analysing the cart again.
constexpr int kOffersRefreshDelayMs = 300;

// Finds the product by id in the cart's catalogue lookup. No cart, an unknown product and extras
// that throw while being read all end as none, so the line's rows can still be made without them.
std::optional<Json> productExtras(CartController *cart, const QString &itemId)
{
    if (!cart)
        return std::nullopt;
    try {
        const auto &lookup = cart->catalogueLookup();
        const auto found = lookup.constFind(itemId);
        if (found == lookup.constEnd())
            return std::nullopt;
        return Json((*found)->extras.get());
    } catch (const std::exception &error) {
        diag(QStringLiteral("The catalogue extras could not be read: ")
            + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// The values stand in the order of the roles given to m_rows in the constructor: key, kind, text,
// priceText. The index in the key keeps two rows of equal text apart ("0|Cheese", "1|Cheese"). A
// missing price, or one of 0 or less, becomes an empty text.
QVariantList rowValues(const CartLineRules::Row &row, int index)
{
    const bool priced = row.price && *row.price > 0;
    return {QString::number(index) + QLatin1Char('|') + row.text,
        row.kind == CartLineRules::Row::Kind::Weight ? QStringLiteral("weight")
                                                     : QStringLiteral("bullet"),
        row.text,
        priced ? MoneyText::surcharge(*row.price, AppConfig::currencySymbol()) : QString()};
}

// The text serves as a money row's "kind" and, with an index behind it, as its "key". The switch
// names its kinds without a default, so a compiler can warn when a new kind is not handled; a
// value outside them gives an empty text.
QString pricingKind(CartPricing::Row::Kind kind)
{
    using Kind = CartPricing::Row::Kind;
    switch (kind) {
    case Kind::Subtotal:
        return QStringLiteral("subtotal");
    case Kind::ManualDiscount:
        return QStringLiteral("manualDiscount");
    case Kind::Offer:
        return QStringLiteral("offer");
    case Kind::Tax:
        return QStringLiteral("tax");
    case Kind::TotalTax:
        return QStringLiteral("totalTax");
    case Kind::Packaging:
        return QStringLiteral("packaging");
    case Kind::Rule:
        return QStringLiteral("rule");
    case Kind::Total:
        return QStringLiteral("total");
    case Kind::RoundedTotal:
        return QStringLiteral("roundedTotal");
    case Kind::Savings:
        return QStringLiteral("savings");
    }
    return {};
}

// The initial properties of a dialog's page (made outside the coroutines that open them).
QVariantMap dialogProperties(const char *name, const QVariant &value)
{
    return {{QString::fromLatin1(name), value}};
}

// Takes the line by value because the coroutine outlives the call that started it, and the view
// may have moved to another line before the answer comes. An answer other than "repeat" or "new",
// such as a dismissed dialog, changes nothing.
QCoro::Task<> repeatOrCreate(CartItem line)
{
    const QVariant answer = co_await platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(CartLineView::kRepeatDialog)),
        dialogProperties("productName", line.name));
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    if (!cart)
        co_return;
    if (answer.toString() == QLatin1String("repeat")) {
        cart->raiseQuantity(line);
    } else if (answer.toString() == QLatin1String("new")) {
        // The catalogue is searched after the answer, so the product is taken from the menu as it
        // is now and not as it was when the dialog opened.
        const auto &lookup = cart->catalogueLookup();
        const auto product = lookup.constFind(line.id);
        if (product == lookup.constEnd()) {
            diag(QLatin1String("Product ") + line.id
                + QLatin1String(" is not on the menu - adding one more of the line"));
            cart->raiseQuantity(line);
            co_return;
        }
        co_await CustomisationFlow::openCustomizationSheet(**product);
    }
}

// The dialog is told the line's position, found by comparing lines just before it opens; -1 stands
// for no cart or a line that is no longer in it. The new weight is applied through the line
// itself, not that position, which may be stale once the customer answers.
QCoro::Task<> weightDialog(CartItem line)
{
    auto *registered = platform::ServiceRegistry::instance().tryFind<CartController>();
    const int row = registered ? int(registered->items().indexOf(line)) : -1;
    const QVariant answer = co_await platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(CartLineView::kWeightDialog)), dialogProperties("row", row));
    bool ok = false;
    const double weight = answer.toDouble(&ok);
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    // A dismissed dialog, a text that is not a number, and 0 or less all leave the weight as it
    // was.
    if (cart && answer.isValid() && ok && weight > 0)
        cart->updateCartItemWeight(line, weight);
}

// An invalid answer means the dialog was dismissed and keeps the old instruction. An empty text is
// a valid answer and is passed on, as is one of blanks only, which trimming makes empty.
QCoro::Task<> instructionDialog(CartItem line)
{
    const QVariant answer = co_await platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(CartLineView::kInstructionDialog)),
        dialogProperties("text", CartLineRules::instruction(line)));
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    if (cart && answer.isValid())
        cart->setLineInstruction(line, answer.toString().trimmed());
}

} // namespace

// ---- CartLineView ----------------------------------------------------------------------------

CartLineView::CartLineView(QObject *parent)
    : QObject(parent)
    , m_cart(platform::ServiceRegistry::instance().tryFind<CartController>())
    , m_rows({"key", "kind", "text", "priceText"})
{
    // Both signals tell of the cart as a whole; the comparison in refresh() drops those that left
    // this view's line as it was.
    if (m_cart) {
        connect(m_cart, &CartController::cartChanged, this, [this] { refresh(); });
        connect(m_cart, &CartController::quantitiesChanged, this, [this] { refresh(); });
    }
}

// rowChanged goes out before the line is read again. Whether changed follows depends on refresh():
// moving to a row that holds an equal line keeps the rows already made.
void CartLineView::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    emit rowChanged();
    refresh();
}

void CartLineView::setCheckout(bool checkout)
{
    if (checkout == m_checkout)
        return;
    m_checkout = checkout;
    emit rowChanged();
    // Forced because the line is still the same while the set of rows to show is not; the
    // comparison in refresh() would otherwise return early.
    refresh(true);
}

// Reads the line at m_row again and compares it with the stored copy. A row below 0 or past the
// end gives no line, which empties the rows and makes valid() false. Two absent lines count as
// equal, so a view without a line stays silent on cart signals.
void CartLineView::refresh(bool force)
{
    std::optional<CartItem> line;
    if (m_cart && m_row >= 0 && m_row < m_cart->items().size())
        line = m_cart->items().at(m_row);
    if (!force && line == m_line)
        return;
    m_line = std::move(line);
    QList<QVariantList> rows;
    if (m_line) {
        const std::optional<Json> extras = productExtras(m_cart, m_line->id);
        const QList<CartLineRules::Row> made = m_checkout
            ? CartLineRules::checkoutRows(*m_line, extras)
            : CartLineRules::summaryRows(*m_line, m_line->quantity, extras);
        for (int i = 0; i < made.size(); ++i)
            rows << rowValues(made[i], i);
    }
    // The rows are replaced before changed() is emitted, so a handler finds rows and properties
    // that belong to the same line.
    m_rows.setRows(std::move(rows));
    emit changed();
}

QString CartLineView::totalText() const
{
    return m_line ? m_line->formattedTotalPrice(AppConfig::currencySymbol()) : QString();
}

bool CartLineView::isReward() const
{
    return m_line && CartLineRules::isRewardItem(*m_line);
}

bool CartLineView::isWeighed() const
{
    return m_line && CartLineRules::isWeightBasedProduct(*m_line);
}

QString CartLineView::weightChip() const
{
    // isWeighed() is false without a line, which is what makes reading m_line here possible.
    return isWeighed() ? CartLineRules::totalWeightDisplay(m_line->customizations, m_line->quantity)
                       : QString();
}

QString CartLineView::instruction() const
{
    return m_line ? CartLineRules::instruction(*m_line) : QString();
}

void CartLineView::decrement()
{
    // A copy, because the cart may signal its change during the call; refresh() would then replace
    // m_line while its id and customisations are still being used as arguments.
    const auto line = m_line;
    if (!m_cart || !line || CartLineRules::isRewardItem(*line))
        return;
    m_cart->removeFromCart(line->id, line->customizations);
}

void CartLineView::increment()
{
    const auto line = m_line;
    if (!m_cart || !line || CartLineRules::isRewardItem(*line))
        return;
    // Customised lines wait for the customer's choice in the background; for the others the
    // quantity rises at once, without a dialog.
    if (CartLineRules::hasCustomizationsForRepeatDialog(*line))
        runInBackground(repeatOrCreate(*line));
    else
        m_cart->raiseQuantity(*line);
}

// Free lines are not held back here as they are in decrement() and increment(): they can be
// removed, only not counted up or down.
void CartLineView::remove()
{
    const auto line = m_line;
    if (!m_cart || !line)
        return;
    // A null, a value that is not a map and an empty map all mean "no customisations" and are
    // passed as none; a map with entries is passed whole, to tell this line from others of the
    // same product.
    const bool plain = !line->customizations.is_object() || line->customizations.empty();
    m_cart->removeItemCompletely(
        line->id, plain ? std::nullopt : std::optional<Json>(line->customizations));
    // The offers start again from nothing, with one more analysis shortly after.
    auto *offers = platform::ServiceRegistry::instance().tryFind<OffersController>();
    if (!offers) {
        diag(QStringLiteral("OffersController not registered - the offers stay as they are"));
        return;
    }
    offers->clearAllOffers();
    // The timer hangs on the offers controller and not on this view, because the view of a removed
    // line may be gone before the delay is over. If the controller itself goes first, the call is
    // dropped.
    QTimer::singleShot(kOffersRefreshDelayMs, offers, [offers = QPointer(offers)] {
        if (offers)
            runInBackground(offers->analyzeCart());
    });
}

// There is no check for a cart here: weightDialog() looks it up itself, before and after the
// dialog.
void CartLineView::editWeight()
{
    const auto line = m_line;
    if (line && CartLineRules::isWeightBasedProduct(*line))
        runInBackground(weightDialog(*line));
}

void CartLineView::editInstruction()
{
    if (const auto line = m_line)
        runInBackground(instructionDialog(*line));
}

// ---- CartPageController ------------------------------------------------------------------------

CartPageController::CartPageController(QObject *parent)
    : QObject(parent)
    , m_cart(platform::ServiceRegistry::instance().tryFind<CartController>())
    , m_lines({"key", "itemId"})
    , m_pricing(pricingRoles())
{
    // The page brings an offers controller of its own; the registry keeps the one already
    // registered, so the page works with that one whenever there is one.
    auto &registry = platform::ServiceRegistry::instance();
    // On a failure m_offers stays null and the page works on without offers: no dot on the app bar
    // and no offer rows among the money rows.
    try {
        m_offers = registry.put(std::make_unique<OffersController>(), false);
    } catch (const std::exception &error) {
        diag(QStringLiteral("No offers controller for the cart page: ")
            + QString::fromUtf8(error.what()));
    }

    if (m_cart) {
        connect(m_cart, &CartController::cartChanged, this, &CartPageController::rebuildSoon);
        connect(m_cart, &CartController::itemsChanged, this, &CartPageController::rebuildSoon);
        connect(m_cart, &CartController::quantitiesChanged, this, &CartPageController::rebuildSoon);
    } else {
        diag(QStringLiteral("CartController not registered - the cart page shows an empty cart"));
    }
    if (m_offers)
        connect(m_offers, &OffersController::offersChanged, this, &CartPageController::rebuildSoon);
    // The store's change is passed straight on as a signal, since showInstructions() asks
    // StoreInfoManager each time and nothing needs rebuilding.
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &CartPageController::storeChanged);
    // Called directly and not queued, so both models are filled when the constructor returns.
    rebuild();
}

// Works on a copy of the customisations, so dropping the instruction does not touch the cart's
// line. Two lines that differ only in their instruction get the same text before the "#" and are
// told apart by the occurrence alone.
QString CartPageController::lineKey(const CartItem &line, int occurrence)
{
    Json map = line.customizations;
    if (map.is_object())
        map.erase("instruction");
    return line.id + QLatin1Char('|') + core::json::dump(map) + QLatin1Char('#')
        + QString::number(occurrence);
}

// The first signal sets the flag and queues a rebuild; later ones return until it has run. Three
// signals from one cart operation thus cost one rebuild.
void CartPageController::rebuildSoon()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &CartPageController::rebuild, Qt::QueuedConnection);
}

void CartPageController::rebuild()
{
    // Cleared before the work starts, so a change set off by the signals below queues a further
    // rebuild and is not lost.
    m_rebuildPending = false;
    QList<QVariantList> lines;
    if (m_cart) {
        QHash<QString, int> seen;
        for (const CartItem &line : m_cart->items()) {
            // The key with occurrence 0 serves only to count equal lines. A count starts at 0 and
            // rises after use, so two equal lines end in "#0" and "#1", and keys stay unique
            // within the page.
            const QString base = lineKey(line, 0);
            lines << QVariantList {lineKey(line, seen[base]++), line.id};
        }
    }
    m_lines.setRows(std::move(lines));

    m_pricing.setRows(pricingRows(m_cart, m_offers, CartPricing::Style::cartPage));
    // Both are emitted after both models are set, and on each rebuild, because a queued rebuild no
    // longer knows whether the cart or the offers caused it.
    emit cartChanged();
    emit offersChanged();
}

// The order must match the values that pricingRows() puts in each row, since they are paired by
// position.
QList<QByteArray> CartPageController::pricingRoles()
{
    return {"key", "kind", "label", "value", "struckValue"};
}

// Copies the cart's amounts into plain inputs, lets CartPricing::rows() choose and format the
// rows, and flattens them for the model. A missing or empty cart returns early, so no row of zero
// amounts appears.
QList<QVariantList> CartPageController::pricingRows(
    const CartController *cart, const OffersController *offers, CartPricing::Style style)
{
    QList<QVariantList> pricing;
    if (!cart || cart->items().isEmpty())
        return pricing;
    CartPricing::Inputs in;
    in.style = style;
    in.totalAmount = cart->totalAmount();
    in.exclusiveTaxTotal = cart->exclusiveTaxTotal();
    in.totalTax = cart->totalTax();
    in.formattedTotalTax = cart->formattedTotalTax();
    in.taxBreakdown = cart->taxBreakdown();
    in.packagingCharge = cart->packagingCharge();
    in.discountAmount = cart->discountAmount();
    in.offerDiscount = cart->totalOfferDiscount();
    in.payableTotal = cart->payableTotal();
    in.roundedPayableTotal = cart->roundedPayableTotal();
    in.currency = AppConfig::currencySymbol();
    // Offer names come from the offers controller but the offer discount from the cart. Without
    // the controller the discount still counts in the struck total and the savings; it just has no
    // row of its own.
    if (offers) {
        for (const CartOffer &offer : offers->appliedOffers())
            in.appliedOffers << CartPricing::AppliedOffer {offer.name, offer.savingsAmount};
    }
    // The running index keeps keys unique when a kind repeats: a subtotal and two taxes become
    // "subtotal0", "tax1" and "tax2".
    int index = 0;
    for (const CartPricing::Row &row : CartPricing::rows(in)) {
        pricing << QVariantList {pricingKind(row.kind) + QString::number(index++),
            pricingKind(row.kind), row.label, row.value, row.struckValue};
    }
    return pricing;
}

bool CartPageController::empty() const
{
    return !m_cart || m_cart->items().isEmpty();
}

bool CartPageController::offersDot() const
{
    return m_offers
        && (!m_offers->availableOffers().isEmpty() || !m_offers->appliedOffers().isEmpty());
}

bool CartPageController::showInstructions() const
{
    return !StoreInfoManager::isRetailOutlet();
}

QString CartPageController::cookingInstruction() const
{
    return m_cart ? m_cart->cookingInstruction() : QString();
}

void CartPageController::setCookingInstruction(const QString &text)
{
    // Writing back the text just read does nothing, which keeps an input bound to this property
    // from setting off a change with its own value.
    if (m_cart && text != m_cart->cookingInstruction())
        m_cart->setCookingInstruction(text);
}

void CartPageController::openOffers()
{
    runInBackground(offersPanel());
}

QCoro::Task<> CartPageController::offersPanel()
{
    // Over a backdrop of black at 30 %; a tap on it closes the panel.
    const QUrl page(QString::fromLatin1(kOffersPanel));
    co_await platform::Notices::instance().showDialog(page, {}, true, QColor(0, 0, 0, 77));
}

void CartPageController::clearCart()
{
    runInBackground(ClearCartFlow::confirmAndClear());
}

void CartPageController::browseMenu()
{
    platform::Navigator::instance().replaceNamed(QStringLiteral("/menu"));
}

void CartPageController::checkout()
{
    platform::Navigator::instance().replaceNamed(QStringLiteral("/payment"));
}

// ---- Clear-cart confirmation -----------------------------------------------------------------

QCoro::Task<> ClearCartFlow::confirmAndClear()
{
    // A dismissed dialog gives an invalid answer, which reads as false and leaves the cart alone.
    const QVariant answer
        = co_await platform::Notices::instance().showDialog(QUrl(QString::fromLatin1(kPage)));
    // The cart is the registry's, not the opener's: it is cleared even when the opener went.
    if (!answer.toBool())
        co_return;
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    if (!cart)
        co_return;
    // Caught here because the flow runs in the background, with no caller waiting to handle a
    // failure.
    try {
        co_await cart->clearCart();
    } catch (const std::exception &error) {
        diag(QLatin1String("Clearing the cart failed: ") + QString::fromUtf8(error.what()));
    }
}

// Each limit belongs to the wider band: 600 gives 360 and 1024 gives 327.68. A width of 320 works
// out at 272 and is raised to 280.
double ClearCartFlow::dialogWidth(double screenWidth)
{
    const double factor = screenWidth < 600 ? 0.85 : screenWidth < 1024 ? 0.6 : 0.32;
    return std::max(280.0, std::min(screenWidth * factor, screenWidth * 0.9));
}

CartVisuals *CartVisuals::create(QQmlEngine *, QJSEngine *)
{
    static CartVisuals instance;
    // The instance is a function's static, so the QML engine must not own it: it would otherwise
    // delete an object that was never allocated with new.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

} // namespace corvanta

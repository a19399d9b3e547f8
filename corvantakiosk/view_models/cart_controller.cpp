/*
 * Holds the kiosk's cart lines, works out what they cost and keeps a saved copy in the
 * preferences. Adding, removing and reweighing change m_items through _lines(), signal through
 * _listChanged() and end in _finishChange(), which strips offers, schedules a delayed offers
 * analysis and saves. The methods that put in offer results skip _finishChange(), because it would
 * take them out again. Totals are computed when read and kept in m_money until _lines() or a
 * different catalogue resets them. onInit() connects the handler that saves on itemsChanged, then
 * restores the saved cart.
 */
#include "corvantakiosk/view_models/cart_controller.h"

#include "corvantakiosk/utils/qml_module.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/models/service_names.h"
#include "corvantakiosk/models/weight_variant.h"
#include "corvantakiosk/storage/accepted_order_record.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/money_rounding.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"

#include <QMetaMethod>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace corvanta {

using core::json::Json;
using Kind = platform::Notices::Kind;

namespace {

// Bounds of a saved line that a kiosk cart can hold: beyond them the line was damaged or
// written by hand.
constexpr int kMaxLineQuantity = 9'999;
constexpr double kMaxUnitPrice = 10'000'000.0;
constexpr double kMaxWeight = 1'000.0;

// The upper bound is inclusive and the lower one depends on zeroAllowed: with max 1000, a weight
// of 1000 passes, while 1000.5 fails and 0 fails when zeroAllowed is false. NaN and infinity are
// refused first.
bool withinBounds(double value, double max, bool zeroAllowed)
{
    return std::isfinite(value) && (zeroAllowed ? value >= 0.0 : value > 0.0) && value <= max;
}

// Why a saved cart line cannot be restored, or empty when it can: its quantity, price or weight
// is not a finite number within the bounds (a free line's price of 0 is kept).
QString unsoundLine(const CartItem &item)
{
    if (item.quantity < 1 || item.quantity > kMaxLineQuantity)
        return QStringLiteral("quantity %1").arg(item.quantity);
    // flatPrice is text, so it can fail in two ways: it does not parse as a number, or the number
    // lies outside the bounds. A free line saved as "0.0" passes because zero is allowed here.
    if (const std::optional<double> price = core::json::parseDecimal(item.flatPrice);
        !price || !withinBounds(*price, kMaxUnitPrice, true)) {
        // A damaged price text could be very long, so at most 40 characters of it reach the
        // diagnostic line.
        return QStringLiteral("price %1").arg(item.flatPrice.left(40));
    }
    if (item.weightedPrice && !withinBounds(*item.weightedPrice, kMaxUnitPrice, true))
        return QStringLiteral("weighed price %1").arg(*item.weightedPrice);
    // numericPrice() is checked as well as the two fields above, so a line is also refused when
    // the price it reports is out of range.
    if (!withinBounds(item.numericPrice(), kMaxUnitPrice, true))
        return QStringLiteral("price %1").arg(item.numericPrice());
    // A line without a weight passes. One that has a weight needs more than zero, unlike the
    // prices.
    if (const std::optional<double> weight = item.weight();
        weight && !withinBounds(*weight, kMaxWeight, false)) {
        return QStringLiteral("weight %1").arg(*weight);
    }
    return {};
}

void notice(Kind kind, const QString &title, const QString &message, int durationMs = 3000)
{
    platform::Notices::instance().showNotice(kind, title, message, durationMs);
}

// Values equal by value: maps in any key order, lists element by element, numbers by value.
bool sameValue(const Json &a, const Json &b)
{
    // The sizes are compared first, so looking up the keys of one map in the other is enough: with
    // equal counts, neither can hold a key the other lacks.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        for (const auto &[key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !sameValue(value, *other))
                return false;
        }
        return true;
    }
    // Order counts in a list compared here, so [1, 2] differs from [2, 1].
    // _compareCustomizations() relaxes this for lists directly under a top-level key.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i]))
                return false;
        }
        return true;
    }
    // Reached for scalars and for values of different kinds. The library compares numbers across
    // integer and floating types, so 1 equals 1.0.
    return a == b;
}

bool containsValue(const Json &list, const Json &element)
{
    return std::any_of(list.begin(), list.end(),
        [&](const Json &candidate) { return sameValue(candidate, element); });
}

// Strict about the kind: a missing key, the text "true" or the number 1 all count as false, so a
// line is a reward only when the flag is a real boolean.
bool isTrue(const Json &map, std::string_view key)
{
    const Json *value = core::json::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Gives an empty string when the key is missing or holds something other than text, so callers can
// compare the result without checking the kind.
QString textUnder(const Json &map, std::string_view key)
{
    const Json *value = core::json::valueOf(map, key);
    return value && value->is_string() ? core::json::textOf(*value) : QString();
}

// Null and other values that are not maps count as empty, which lets a line with no customisations
// match one that holds {}.
bool isEmptyMap(const Json &map)
{
    return !map.is_object() || map.empty();
}

} // namespace

CartController *CartController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<CartController>("CartController");
}

CartController::CartController(QObject *parent)
    : CartController(parent, Durations {})
{ }

// Picks up the service choice if one is registered by now. Otherwise m_selection stays unset until
// followServiceSelection() is called, and the cart behaves as takeaway without a packaging
// recalculation.
CartController::CartController(QObject *parent, Durations durations)
    : QObject(parent)
    , m_durations(durations)
{
    if (ServiceChoice *selection = registeredServiceChoice())
        followServiceSelection(selection);
}

void CartController::followServiceSelection(ServiceChoice *selection)
{
    // Following the same object twice would connect the slot twice and run it twice for one
    // choice.
    if (m_selection == selection)
        return;
    // The old selection is cut off before the new one is stored, otherwise a choice made on the
    // old object would still recompute the packaging charge. Passing null just stops following.
    if (m_selection)
        disconnect(m_selection.data(), nullptr, this, nullptr);
    m_selection = selection;
    if (m_selection) {
        connect(
            m_selection, &ServiceChoice::serviceChosen, this, &CartController::_onServiceChosen);
    }
}

// Packaging may apply to some order types and not to others, so a new choice can change the charge
// although the lines stay the same.
void CartController::_onServiceChosen()
{
    if (m_selection)
        recalculatePackagingCharge(m_selection->orderTypeLabel());
}

// Meant to run once: a second call would connect the handler again, and a list change would then
// be saved twice.
void CartController::onInit()
{
    // The watchers are in place before the load completes, so the loaded list reaches them.
    connect(this, &CartController::itemsChanged, this, &CartController::_onItemsChanged);
    runInBackground(loadCartFromStorage());
}

void CartController::_onItemsChanged()
{
    _save();
    if (m_selection)
        recalculatePackagingCharge(m_selection->orderTypeLabel());
}

// itemsChanged goes first so that, once onInit() has run, the packaging charge is already up to
// date when readers of this cartChanged fetch the totals.
void CartController::_listChanged()
{
    emit itemsChanged();
    emit cartChanged();
}

// Replaces the whole list without _finishChange(), so offer lines in the new list are kept and no
// analysis is scheduled.
void CartController::setItems(QList<CartItem> items)
{
    _lines() = std::move(items);
    _listChanged();
}

// Adds up every line of the item, whatever its customisations: two plain and one customised piece
// give 3. The stock check relies on this.
int CartController::getItemQuantity(const QString &itemId) const
{
    int quantity = 0;
    for (const CartItem &item : m_items) {
        if (item.id == itemId)
            quantity += item.quantity;
    }
    return quantity;
}

int CartController::totalQuantity() const
{
    int quantity = 0;
    for (const CartItem &item : m_items)
        quantity += item.quantity;
    return quantity;
}

// ---- Order type ---------------------------------------------------------------------------

std::optional<int> CartController::_orderTypeCode() const
{
    // No selection object and a selection with nothing chosen both end up as takeaway, code 10. A
    // service name not listed below gives no code at all.
    const std::optional<QString> service
        = m_selection ? m_selection->selectedService() : std::nullopt;
    if (!service || *service == QLatin1String("TAKEAWAY"))
        return 10;
    if (*service == QLatin1String("DELIVERY"))
        return 5;
    if (*service == QLatin1String("POS"))
        return 15;
    if (*service == QLatin1String("DINEIN"))
        return 20;
    return std::nullopt;
}

QString CartController::_orderTypeName() const
{
    return ServiceNames::orderTypeLabel(
        m_selection ? m_selection->selectedService() : std::nullopt);
}

bool CartController::_isProductAvailableForCurrentOrderType(const Product &product) const
{
    // A product that lists no order types is sold for all of them, and without a selection there
    // is nothing to check against.
    if (product.orderTypes.isEmpty() || !m_selection)
        return true;
    // DINEIN is looked up as 20 and any other choice, or none, as 10.
    const int wanted = m_selection->selectedService() == QStringLiteral("DINEIN") ? 20 : 10;
    return product.orderTypes.contains(wanted);
}

bool CartController::_isStockSufficientForProduct(const Product &product) const
{
    if (product.trackInventory != true)
        return true;
    const qint64 stock = product.availableStock;
    // The piece about to be added counts too: with stock 3 and 2 in the cart, 3 >= 3 lets it in,
    // and with 3 in the cart it is refused. The sum is made in 64 bits so the added one cannot
    // overflow.
    if (stock >= qint64(getItemQuantity(product.id)) + 1)
        return true;
    notice(Kind::Error, tr("Out of Stock"), tr("%1 is out of stock.").arg(product.name));
    return false;
}

// ---- Comparing customisations --------------------------------------------------------------

bool CartController::_compareCustomizations(const Json &a, const Json &b)
{
    // Both empty is a match, one empty is not. This is how a plain line is kept apart from a
    // customised line of the same product.
    const bool aEmpty = isEmptyMap(a);
    const bool bEmpty = isEmptyMap(b);
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty;
    if (a.size() != b.size())
        return false;
    for (const auto &[key, value] : a.items()) {
        const auto other = b.find(key);
        if (other == b.end())
            return false;
        // Lists directly under a key match in any order, so options picked as [cheese, olives]
        // equal [olives, cheese] and share a line. Lists nested deeper go through sameValue(),
        // where order matters.
        if (value.is_array() && other->is_array()) {
            if (value.size() != other->size())
                return false;
            for (const Json &element : value) {
                if (!containsValue(*other, element))
                    return false;
            }
        } else if (!sameValue(value, *other)) {
            return false;
        }
    }
    return true;
}

// A line counts as an offer line through either mark: the reward flag, or an offer name alone.
// clearRewardItems() looks at the flag only, so it can leave lines that this would match.
bool CartController::isOfferLine(const CartItem &item)
{
    if (isTrue(item.customizations, "isRewardItem"))
        return true;
    return core::json::valueOf(item.customizations, "offerName") != nullptr;
}

// Returns the first match or -1. Item id and customisations together identify a line, so a
// caller's copy of a line stops matching once the customisations of the held line change.
int CartController::_findLine(const QString &itemId, const Json &customizations) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == itemId
            && _compareCustomizations(m_items[i].customizations, customizations))
            return i;
    }
    return -1;
}

// ---- Adding and removing -------------------------------------------------------------------

void CartController::addToCart(
    const Product &product, std::optional<double> weight, const std::optional<Json> &variant)
{
    try {
        // A product whose price depends on chosen options, or whose choice list is unavailable,
        // cannot be added with one tap, so the customer is sent to the menu. A call that brings a
        // weight skips this check.
        if (!weight && !product.modifierGroups.empty()
            && (PriceByChoice::isChoicePriced(product)
                || PriceByChoice::choiceListUnavailable(product))) {
            notice(Kind::Warning, tr("Please choose your options"),
                tr("Tap %1 on the menu to choose your options.").arg(product.name));
            return;
        }
        if (!_isProductAvailableForCurrentOrderType(product)) {
            notice(Kind::Warning, tr("Item Not Available"),
                tr("%1 is not available for %2 orders.").arg(product.name, _orderTypeName()));
            return;
        }
        if (!_isStockSufficientForProduct(product))
            return;

        const QString unitType = product.unitTypeName.toLower();
        // The unit type is free text, matched by fragments after lowering the case, so a name such
        // as "Weight (KG)" qualifies. An empty name never does.
        const bool soldByMeasure = !unitType.isEmpty()
            && (unitType.contains(QLatin1String("weight")) || unitType.contains(QLatin1String("kg"))
                || unitType.contains(QLatin1String("volume"))
                || unitType.contains(QLatin1String("lt")));
        // A weighed portion gets a line of its own even when the same product is already in the
        // cart, since two portions can differ in weight and price. Any other call counts as one
        // more piece.
        if (weight && *weight > 0 && (soldByMeasure || variant)) {
            _lines().append(CartItem::fromProductWithWeight(
                product, *weight, AppConfig::currencySymbol(), variant));
            _listChanged();
        } else {
            // An empty map finds only the plain line of this product, so a tap never raises the
            // quantity of a customised one.
            const int existing = _findLine(product.id, Json::object());
            if (existing >= 0) {
                _lines()[existing].quantity += 1;
                _listChanged();
            } else {
                std::optional<double> override;
                if (m_selection) {
                    const double effective = product.getEffectivePrice(_orderTypeCode());
                    // The override is passed only when the order type really changes the price.
                    // Otherwise fromProduct() receives none.
                    if (effective != product.price())
                        override = effective;
                }
                _lines().append(CartItem::fromProduct(product, override));
                _listChanged();
            }
        }
        _finishChange();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error adding to cart: ") + QString::fromUtf8(e.what()));
    }
}

void CartController::addToCartWithCustomizations(
    const Product &product, Json customizations, const QString &unitPrice)
{
    try {
        if (!_isProductAvailableForCurrentOrderType(product)) {
            notice(Kind::Warning, tr("Item Not Available"),
                tr("%1 is not available for %2 orders.").arg(product.name, _orderTypeName()));
            return;
        }
        // The price arrives as text and is parsed before the cart is touched, so a bad price
        // leaves the lines and offers as they were.
        const std::optional<double> price = core::json::parseDecimal(unitPrice.trimmed());
        if (!price) {
            diag(QStringLiteral("Error adding customised item: the price is not a number: ")
                + unitPrice);
            return;
        }
        // Brings the price to one form for storing and display, for example "12.5" becomes
        // "12.50".
        const QString priceText = core::json::twoDecimals(*price);
        if (!customizations.is_object())
            customizations = Json::object();
        // Weight variants skip the search and always get a new line, as weighed portions do in
        // addToCart(). Other items join a line with equal customisations, which keeps the price it
        // already has.
        if (!isWeightVariantFromCustomizations(product, customizations)) {
            const int existing = _findLine(product.id, customizations);
            if (existing >= 0) {
                _lines()[existing].quantity += 1;
                _listChanged();
                _finishChange();
                return;
            }
        }
        // The customisations are moved into the new line, so the search above has to come before
        // this.
        _lines().append(CartItem::fromProductWithCustomizations(
            product, std::move(customizations), priceText, AppConfig::currencySymbol()));
        _listChanged();
        _finishChange();
    } catch (const std::exception &e) {
        diag(
            QStringLiteral("Error adding customised item to cart: ") + QString::fromUtf8(e.what()));
    }
}

void CartController::removeFromCart(const QString &itemId)
{
    removeFromCart(itemId, std::nullopt);
}

void CartController::removeFromCart(
    const QString &itemId, const std::optional<Json> &customizations)
{
    try {
        int index = -1;
        if (customizations) {
            index = _findLine(itemId, *customizations);
        } else {
            // Without customisations the plain line is preferred. If there is none, the first line
            // of the item is taken, so a remove button that knows just the id still works on a
            // customised item.
            index = _findLine(itemId, Json::object());
            for (int i = 0; index < 0 && i < m_items.size(); ++i) {
                if (m_items[i].id == itemId)
                    index = i;
            }
        }
        if (index < 0) {
            diag(QStringLiteral("removeFromCart: no line of item ") + itemId);
            return;
        }
        // The last piece takes the line with it, so a line is not left behind with quantity 0,
        // which unsoundLine() would drop at the next load.
        if (m_items[index].quantity < 2)
            _lines().removeAt(index);
        else
            _lines()[index].quantity -= 1;
        _listChanged();
        _finishChange();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error removing from cart: ") + QString::fromUtf8(e.what()));
        notice(Kind::Error, tr("Error"), tr("Failed to remove item from cart. Please try again."));
    }
}

void CartController::removeItemCompletely(
    const QString &itemId, const std::optional<Json> &customizations)
{
    try {
        // Without customisations this means the plain line only. Unlike removeFromCart(), it does
        // not fall back to a customised line of the same item.
        const Json wanted = customizations ? *customizations : Json::object();
        const qsizetype before = m_items.size();
        _lines().removeIf([&](const CartItem &item) {
            return item.id == itemId && _compareCustomizations(item.customizations, wanted);
        });
        if (m_items.size() == before) {
            diag(QStringLiteral("removeItemCompletely: nothing removed for item ") + itemId);
            return;
        }
        _listChanged();
        _finishChange();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error removing item from cart: ") + QString::fromUtf8(e.what()));
    }
}

// Runs after the caller has changed the lines. Offers go first, so both the save and the later
// analysis see a cart without results from before the change.
void CartController::_finishChange()
{
    _clearAllOffersBeforeReanalysis();
    QPointer<CartController> self(this);
    ++m_analysesScheduled;
    // One timer is started per change and none is cancelled: three quick changes raise
    // m_analysesScheduled to 3 and lead to three runs. With this object as context, the timer does
    // not fire after it is destroyed.
    QTimer::singleShot(m_durations.analysisDelay, this, [self] {
        if (!self)
            return;
        // The count drops before the signal, so a receiver that reads it sees just the analyses
        // still to come.
        --self->m_analysesScheduled;
        if (self->isSignalConnected(QMetaMethod::fromSignal(&CartController::analysisWanted)))
            emit self->analysisWanted();
        else
            diag(QStringLiteral("OffersController not registered - no cart analysis"));
    });
    _save();
    emit cartChanged();
}

void CartController::_stripOffers()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&CartController::offersStripped)))
        emit offersStripped();
    else
        diag(QStringLiteral("OffersController not registered - no offers to clear"));
}

// Catches its own exceptions so that _finishChange() still schedules the analysis and saves after
// a failure here.
void CartController::_clearAllOffersBeforeReanalysis()
{
    try {
        const qsizetype before = m_items.size();
        _lines().removeIf(&CartController::isOfferLine);
        if (m_items.size() != before)
            _listChanged();
        clearOfferDiscounts();
        _stripOffers();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error clearing offers: ") + QString::fromUtf8(e.what()));
    }
}

// The cart in memory is emptied before the saved copy is removed. If the removal fails, the
// exception goes to whoever awaits the task, the lines are already gone and the closing
// cartChanged is not emitted.
QCoro::Task<> CartController::clearCart()
{
    if (!m_items.isEmpty()) {
        _lines().clear();
        emit itemsChanged();
    }
    m_cookingInstruction.clear();
    m_offerDiscounts.clear();
    m_totalOfferDiscount = 0.0;
    _stripOffers();
    // A save put off before the clearing would bring back a cart that is gone.
    m_savePending = false;
    if (!platform::Preferences::instance().remove(QLatin1String(kCartDataKey)))
        throw std::runtime_error("could not remove the saved cart");
    emit cartChanged();
    co_return;
}

// ---- Persistence ---------------------------------------------------------------------------

void CartController::_save()
{
    // While a hold is in place, any number of save requests shrink to one flag, and releaseSaves()
    // turns it into a single write.
    if (m_saveHolds > 0) {
        m_savePending = true;
        return;
    }
    runInBackground(saveCartToStorage());
}

// Holds are counted, so they can nest. Each needs its own releaseSaves(), and saving resumes with
// the last one.
void CartController::holdSaves()
{
    ++m_saveHolds;
}

void CartController::releaseSaves()
{
    // The order of the tests matters: zero is tested before the decrement, so a release without a
    // hold cannot push the count below zero, and the pending flag is looked at only after the last
    // hold has ended.
    if (m_saveHolds == 0 || --m_saveHolds > 0 || !m_savePending)
        return;
    m_savePending = false;
    runInBackground(saveCartToStorage());
}

// A missing entry leaves the cart as it is. Text that does not parse, or a value that is not a
// list, ends in a diagnostic line and also leaves the present lines alone.
QCoro::Task<> CartController::loadCartFromStorage()
{
    try {
        const auto text = platform::Preferences::instance().getString(QLatin1String(kCartDataKey));
        if (!text)
            co_return;
        const Json list = core::json::parse(*text);
        if (!list.is_array())
            throw std::runtime_error("the saved cart is not a list");
        // The back-office took an order of this very cart before the kiosk stopped: the order
        // is finished by the payment controller, and the cart must not be ordered again.
        if (AcceptedOrderRecord::ordersCart(platform::Preferences::instance(), list)) {
            diag(QStringLiteral("Saved cart: its order was accepted already; not restored"));
            platform::Preferences::instance().remove(QLatin1String(kCartDataKey));
            co_return;
        }
        QList<CartItem> items;
        for (const auto &element : list) {
            CartItem item = CartItem::fromJson(element);
            // One unsound line is dropped by itself and the rest of the cart is still restored.
            if (const QString problem = unsoundLine(item); !problem.isEmpty()) {
                diag(QStringLiteral("Saved cart: dropped the line of \"%1\" (%2)")
                         .arg(item.name.left(80), problem));
                continue;
            }
            items.append(std::move(item));
        }
        // Emits itemsChanged, so with the handler from onInit() connected the restored list is
        // saved back without the dropped lines.
        setItems(std::move(items));
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error loading cart from storage: ") + QString::fromUtf8(e.what()));
    }
}

// Writes the whole list each time, and an empty cart is stored as an empty list. Failures end in a
// diagnostic line, so callers can start it without handling errors.
QCoro::Task<> CartController::saveCartToStorage()
{
    try {
        Json list = Json::array();
        for (const CartItem &item : m_items)
            list.push_back(item.toJson()); // with "total_price" for readers of the saved cart
        if (!platform::Preferences::instance().setString(
                QLatin1String(kCartDataKey), core::json::dump(list))) {
            throw std::runtime_error("the preferences could not be written");
        }
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error saving cart to storage: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// ---- Money ---------------------------------------------------------------------------------

void CartController::setCatalogueReader(CatalogueReader reader)
{
    // The cache is emptied along with the change of reader, because its lookup points into the
    // list that the old reader supplied.
    m_catalogue = std::move(reader);
    m_productsWorkerInstalled = bool(m_catalogue);
    m_money = {};
    emit cartChanged();
}

void CartController::notifyCatalogueChanged()
{
    m_money = {};
    emit cartChanged();
}

// The way to the lines for anything that changes them, as it drops the cached figures first.
// Finish the change before a total is read: a reading in between would cache figures of the
// half-changed cart.
QList<CartItem> &CartController::_lines()
{
    m_money.figures.reset();
    return m_items;
}

const QHash<QString, const Product *> &CartController::catalogueLookup() const
{
    std::optional<QList<Product>> products = m_catalogue ? m_catalogue() : std::nullopt;
    // Qt lists share their data when copied, so the same address and size mean the reader returned
    // the very list held here, and no products need comparing. Holding that copy also keeps its
    // address from being reused by a new list.
    const bool same = m_money.lookupBuilt && products.has_value() == m_money.products.has_value()
        && (!products
            || (products->constData() == m_money.products->constData()
                && products->size() == m_money.products->size()));
    if (same)
        return m_money.lookup;
    // The figures were computed from the old products, so they go together with the lookup.
    m_money.figures.reset();
    m_money.lookup.clear();
    if (products) {
        m_money.lookup.reserve(products->size());
        // Read only: the held copy stays the reader's very list, so the products it points
        // at stay where they are while it is held.
        for (const Product &product : std::as_const(*products))
            m_money.lookup.insert(product.id, &product);
    }
    // Moving the list hands over its buffer without relocating the products, so the pointers just
    // put in the lookup stay valid.
    m_money.products = std::move(products);
    m_money.lookupBuilt = true;
    return m_money.lookup;
}

// The lookup has to be fetched before the cached figures are tested, because fetching it may reset
// them. The returned reference holds until the next reset.
const CartMoney &CartController::_figures() const
{
    const QHash<QString, const Product *> &lookup = catalogueLookup();
    if (!m_money.figures)
        m_money.figures = cartGoods(m_items, lookup);
    return *m_money.figures;
}

const CartMoney &CartController::_taxFigures() const
{
    const CartMoney &figures = _figures();
    // A fault is told at every read of the tax, as when it was worked out at each read.
    if (!figures.taxFault.isEmpty())
        diag(QStringLiteral("Error calculating cart tax: ") + figures.taxFault);
    return figures;
}

// The charges are applied anew at each call and are not part of the cache, so a changed packaging
// charge or discount needs no reset. Code that needs several of these amounts can take them from
// one result.
CartMoney CartController::money() const
{
    return cartMoney(_taxFigures(),
        CartCharges {m_packagingCharge, discountAmount(), m_totalOfferDiscount,
            AppConfig::roundingMethod()});
}

// Reads _figures() directly, so unlike the tax readers it writes no diagnostic line when the tax
// has a fault.
double CartController::totalAmount() const
{
    return _figures().totalAmount;
}

Json CartController::cartTaxData() const
{
    return _taxFigures().tax;
}

double CartController::totalTax() const
{
    return _taxFigures().totalTax;
}

double CartController::exclusiveTaxTotal() const
{
    return _taxFigures().exclusiveTaxTotal;
}

// Gives an empty list when the figures hold no breakdown, so callers can loop over the result
// without a check.
Json CartController::taxBreakdown() const
{
    const Json *value = core::json::valueOf(_taxFigures().tax, "tax_breakdown");
    return value && value->is_array() ? *value : Json::array();
}

QVariantList CartController::taxBreakdownForQml() const
{
    QVariantList rows;
    const Json *breakdown = core::json::valueOf(_taxFigures().tax, "tax_breakdown");
    if (!breakdown || !breakdown->is_array())
        return rows;
    // The entries are read through a const reference, which cannot add a missing key, so each must
    // carry all four. The amount stays a number for QML while the other three become text.
    for (const Json &entry : *breakdown) {
        QVariantMap row;
        row.insert(QStringLiteral("tax_name"), core::json::textForm(entry["tax_name"]));
        row.insert(QStringLiteral("tax_rate"), core::json::textForm(entry["tax_rate"]));
        row.insert(QStringLiteral("tax_type"), core::json::textForm(entry["tax_type"]));
        row.insert(QStringLiteral("tax_amount"), entry["tax_amount"].get<double>());
        rows.append(row);
    }
    return rows;
}

QString CartController::formattedTotalTax() const
{
    return AppConfig::currencySymbol() + core::json::twoDecimals(totalTax());
}

double CartController::grandTotal() const
{
    return _taxFigures().grandTotal;
}

double CartController::subtotal() const
{
    return _taxFigures().subtotal;
}

double CartController::payableTotal() const
{
    return money().payable;
}

double CartController::roundedPayableTotal() const
{
    return money().rounded;
}

double CartController::roundOff() const
{
    return money().roundOff;
}

void CartController::recalculatePackagingCharge(const QString &orderTypeLabel)
{
    m_packagingOrderType = orderTypeLabel;
    // Starts at zero, so an order type that packaging does not apply to, or a type other than the
    // two below, brings no charge.
    double charge = 0.0;
    if (StoreInfoManager::packagingChargeApplicableTo().contains(orderTypeLabel)) {
        const QString type = StoreInfoManager::packagingChargeType();
        const double value = StoreInfoManager::packagingChargeValue();
        if (type == QLatin1String("fixed_per_order"))
            charge = value;
        else if (type == QLatin1String("fixed_per_item"))
            charge = MoneyRounding::round(value * totalQuantity());
    }
    // Signals only a real change, since this runs after every itemsChanged and _listChanged()
    // emits cartChanged anyway.
    if (charge != m_packagingCharge) {
        m_packagingCharge = charge;
        emit cartChanged();
    }
}

// An item missing from the catalogue, or no catalogue at all, gives an empty list.
Json CartController::modifierGroupsForItem(const QString &itemId) const
{
    const QHash<QString, const Product *> &lookup = catalogueLookup();
    const auto product = lookup.constFind(itemId);
    if (product == lookup.constEnd())
        return Json::array();
    return (*product)->modifierGroups.get();
}

void CartController::setCookingInstruction(const QString &text)
{
    if (text == m_cookingInstruction)
        return;
    m_cookingInstruction = text;
    emit cartChanged();
}

// ---- Offer discounts -----------------------------------------------------------------------

namespace {

// The total is summed afresh from the list after a change, so replacing or removing a discount
// leaves no rounding remainder behind.
double sumOf(const QList<OfferDiscount> &discounts)
{
    double total = 0.0;
    for (const OfferDiscount &discount : discounts)
        total += discount.amount;
    return total;
}

} // namespace

// An offer holds at most one discount: applying offer 7 with 5.00 and then with 3.00 leaves a
// total of 3.00, not 8.00.
void CartController::applyOfferDiscount(qint64 offerId, const QString &offerName, double amount)
{
    const OfferDiscount discount {offerId, amount, offerName};
    bool replaced = false;
    for (OfferDiscount &held : m_offerDiscounts) {
        if (held.offerId == offerId) {
            held = discount;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_offerDiscounts.append(discount);
    m_totalOfferDiscount = sumOf(m_offerDiscounts);
    emit cartChanged();
}

void CartController::removeOfferDiscount(qint64 offerId)
{
    m_offerDiscounts.removeIf(
        [offerId](const OfferDiscount &held) { return held.offerId == offerId; });
    m_totalOfferDiscount = sumOf(m_offerDiscounts);
    emit cartChanged();
}

void CartController::clearOfferDiscounts()
{
    m_offerDiscounts.clear();
    m_totalOfferDiscount = 0.0;
    emit cartChanged();
}

// ---- Reward lines --------------------------------------------------------------------------

void CartController::addRewardItemToCart(
    const Product &product, int quantity, const QString &offerName)
{
    for (CartItem &item : _lines()) {
        if (item.id == product.id && isTrue(item.customizations, "isRewardItem")
            && textUnder(item.customizations, "offerName") == offerName) {
            // The quantity is set and not added, so applying the same offer again does not pile up
            // free items.
            item.quantity = quantity;
            emit quantitiesChanged();
            emit cartChanged();
            return;
        }
    }
    CartItem reward;
    reward.id = product.id;
    reward.name = product.name;
    reward.description = product.description;
    reward.coverImage = product.cover;
    reward.previewImage = product.preview;
    reward.thumbImage = product.thumb;
    reward.addons = product.addons.get();
    reward.extras = product.extras.get();
    reward.variations = product.variations.get();
    reward.spiceLevel = product.spiceLevel;
    // The line is free through its own price, so it adds nothing to the goods and needs no
    // discount entry.
    reward.flatPrice = QStringLiteral("0.0");
    reward.currencyPrice = AppConfig::currencySymbol() + QStringLiteral("0.00");
    // These two entries make isOfferLine() true, so the next _finishChange() removes the line, and
    // they keep it apart from a paid line of the same product.
    reward.customizations
        = Json::object({{"offerName", core::json::toJson(offerName)}, {"isRewardItem", true}});
    reward.quantity = quantity;
    _lines().append(std::move(reward));
    _listChanged();
}

// Both the flag and the offer name must match, so a paid line of the item and a reward from
// another offer stay.
void CartController::removeRewardItem(const QString &itemId, const QString &offerName)
{
    _lines().removeIf([&](const CartItem &item) {
        return item.id == itemId && isTrue(item.customizations, "isRewardItem")
            && textUnder(item.customizations, "offerName") == offerName;
    });
    _listChanged();
}

void CartController::incrementRewardItem(const CartItem &line)
{
    const int index = _findLine(line.id, line.customizations);
    if (index >= 0)
        _lines()[index].quantity += 1;
    // Signals quantitiesChanged and not itemsChanged, so _onItemsChanged() does not run for this.
    // Both signals go out even when no line was found.
    emit quantitiesChanged();
    emit cartChanged();
}

void CartController::clearRewardItems()
{
    const qsizetype before = m_items.size();
    _lines().removeIf(
        [](const CartItem &item) { return isTrue(item.customizations, "isRewardItem"); });
    if (m_items.size() != before)
        _listChanged();
    else
        emit cartChanged();
}

// Unlike addToCart(), this does not go through _finishChange(), so offer lines and discounts stay
// and no analysis is scheduled.
void CartController::raiseQuantity(const CartItem &line)
{
    const int index = _findLine(line.id, line.customizations);
    if (index < 0) {
        diag(QStringLiteral("raiseQuantity: no line of item ") + line.id);
        return;
    }
    _lines()[index].quantity += 1;
    _listChanged();
}

void CartController::setLineInstruction(const CartItem &line, const QString &instruction)
{
    const int index = _findLine(line.id, line.customizations);
    if (index < 0) {
        diag(QStringLiteral("setLineInstruction: no line of item ") + line.id);
        return;
    }
    Json &map = _lines()[index].customizations;
    if (!map.is_object())
        map = Json::object();
    // The instruction becomes part of what identifies the line. Copies taken earlier no longer
    // match in _findLine(), and a later plain addToCart() of the product starts a new line.
    map["instruction"] = core::json::toUtf8(instruction);
    emit cartChanged();
}

// ---- Weighed lines -------------------------------------------------------------------------

void CartController::updateCartItemWeight(const CartItem &line, double newWeight)
{
    try {
        const int index = _findLine(line.id, line.customizations);
        if (index < 0) {
            diag(QStringLiteral("updateCartItemWeight: no line of item ") + line.id);
            return;
        }
        CartItem &item = _lines()[index];
        // At first this is the price of the whole portion. It becomes a price per unit only after
        // the division below.
        double unitPrice = item.weightedPrice
            ? *item.weightedPrice
            : core::json::parseDecimal(item.flatPrice).value_or(0.0);
        // A portion of 1.5 priced 12.00 gives 8.00 per unit, so a new weight of 2 costs 16.00.
        // With no recorded weight, or one of zero, nothing is divided and the held price itself
        // serves as the unit price.
        if (const Json *weight = core::json::valueOf(item.customizations, "weight")) {
            const double current = core::json::asNumber(*weight, "weight");
            if (current > 0)
                unitPrice /= current;
        }
        // The old weight has to be read before this overwrites it, or the unit price would be
        // derived from the new one.
        item.customizations["weight"] = newWeight;
        item.weightedPrice = newWeight * unitPrice;
        // The price text follows the weight, so the order, the offers analysis and the
        // receipt send the price the customer pays.
        item.flatPrice = core::json::twoDecimals(*item.weightedPrice);
        item.currencyPrice = AppConfig::currencySymbol() + item.flatPrice;
        _listChanged();
        _finishChange();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error updating the weight: ") + QString::fromUtf8(e.what()));
    }
}

bool CartController::isWeightVariantFromCustomizations(const Product &product, const Json &map)
{
    return WeightVariant::isWeightVariantFromCustomizations(product, map);
}

std::optional<double> CartController::getWeightVariantPrice(const Product &product, const Json &map)
{
    return WeightVariant::getWeightVariantPrice(product, map);
}

} // namespace corvanta

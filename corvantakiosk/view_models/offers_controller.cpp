/*
 * Turns the cart into an analysis request and the reply into applied offers, cart discounts and
 * free items. Cart signals lead to analyzeCart, at once or after a delay; its reply goes through
 * _processAnalysisResponse, and the hooks near the end carry offer effects into the cart.
 * Separately, _loadProducts fetches the products that free items are built from, and items asked
 * for earlier wait in m_waitingFreeItems. After a co_await, m_generation and m_catalogueRound tell
 * whether a reply or load is still current. onInit has to run first, as it sets m_cart.
 */
#include "corvantakiosk/view_models/offers_controller.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_catalogue.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFuture>
#include <QPromise>
#include <QQuickWindow>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace corvanta {

using core::json::Json;

namespace {

// Until the start-up screen has handed over to the next page and the window has drawn it.
QCoro::Task<> untilTheStartUpIsShownOver()
{
    platform::Navigator &navigator = platform::Navigator::instance();
    // An empty route counts as start-up too, which covers the time before a first page is set. The
    // signal only wakes the loop; the route is read again because a change need not lead away from
    // the splash page.
    while (navigator.currentRoute().isEmpty()
        || navigator.currentRoute() == QLatin1String("/splash")) {
        auto changed = qCoro(&navigator, &platform::Navigator::currentRouteChanged);
        co_await std::move(changed);
    }
    platform::Engine *engine = platform::Engine::current();
    // Without a visible window there is no frame to wait for, so the caller goes on at once.
    if (!engine || !engine->view() || !engine->view()->isVisible())
        co_return;
    // The promise is shared because the frame callback and the timer both hold it, and the later
    // of the two can run after this coroutine has ended.
    auto drawn = std::make_shared<QPromise<void>>();
    drawn->start();
    QFuture<void> frame = drawn->future();
    // Whichever of the two callers comes first finishes the promise; the other finds it finished
    // and does nothing.
    const auto done = [drawn] {
        if (!drawn->future().isFinished())
            drawn->finish();
    };
    engine->setNextFrameCallback(done);
    // A window that draws nothing (covered, its display gone) holds the catalogue up no longer.
    QTimer::singleShot(std::chrono::seconds(1), engine, done);
    co_await frame;
}

// The back-office's list that the kiosk fetched for this store within the menu's freshness
// window, else a new fetch, kept for the menu. A list whose pages the start-up left unread
// (it expects the menu it has stored) is read once the start-up is over: free items are
// wanted when customers order, and the reading would take the processor from the start.
QCoro::Task<QList<Product>> productsFromBackoffice()
{
    if (auto fetched = CatalogueHolder::fetchedWithin(MenuViewModel::kFreshSeconds))
        co_return fetched->products;
    ApiService api;
    auto fetching = api.fetchProductList();
    const ApiService::ProductList list = co_await std::move(fetching);
    if (!list.isRead()) {
        auto waiting = untilTheStartUpIsShownOver();
        co_await std::move(waiting);
    }
    auto reading = list.products();
    QList<Product> products = co_await std::move(reading);
    co_return CatalogueHolder::noteFetched(std::move(products))->products;
}

// Accepts an id as a JSON integer or as text that parses as one, so 12 and "12" both give 12. A
// null, a list or an object gives nullopt.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (core::json::isInteger(value))
        return value.get<qint64>();
    if (value.is_string())
        return core::json::parseInteger(core::json::textOf(value));
    return std::nullopt;
}

// Every variation entry of the line, group by group in map order.
template<class Visit>
bool forEachVariation(const Json &variations, Visit visit)
{
    // The first visit that returns true ends the walk over all groups, and that true is passed on.
    // Groups that are no array and entries that are no object are passed over.
    if (!variations.is_object())
        return false;
    for (const auto &[group, entries] : variations.items()) {
        if (!entries.is_array())
            continue;
        for (const Json &entry : entries) {
            if (entry.is_object() && visit(entry))
                return true;
        }
    }
    return false;
}

} // namespace

OffersController::OffersController(QObject *parent)
    : OffersController(parent, Durations {})
{ }

// An empty loader is replaced by productsFromBackoffice, which is how the one-argument constructor
// gets its catalogue source.
OffersController::OffersController(QObject *parent, Durations durations, ProductLoader loader)
    : QObject(parent)
    , m_durations(durations)
    , m_loader(loader ? std::move(loader) : ProductLoader(productsFromBackoffice))
{ }

void OffersController::onInit()
{
    m_cart = platform::ServiceRegistry::instance().find<CartController>();
    // A change of the list goes through the delay, whereas analysisWanted below starts an analysis
    // at once and is not counted in m_analysesScheduled.
    connect(m_cart, &CartController::itemsChanged, this, &OffersController::_scheduleAnalysis);
    connect(
        m_cart, &CartController::analysisWanted, this, [this] { runInBackground(analyzeCart()); });
    connect(m_cart, &CartController::offersStripped, this, &OffersController::clearAllOffers);
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::installed, this,
        &OffersController::_onStoreInfoInstalled);
    // The signal is connected before this check, so a record already in force is picked up here
    // and a later one by _onStoreInfoInstalled.
    if (StoreInfoManager::storeInfoInstalled())
        _startLoadingProducts();
}

void OffersController::onClose()
{
    _clearOffers();
}

// Each call starts its own timer and cancels none. Three changes in quick succession raise
// m_analysesScheduled to 3 and lead to three analyzeCart calls; a reply then counts only if no
// later request has started.
void OffersController::_scheduleAnalysis()
{
    QPointer<OffersController> self(this);
    ++m_analysesScheduled;
    QTimer::singleShot(m_durations.analysisDelay, this, [self] {
        if (!self)
            return;
        --self->m_analysesScheduled;
        runInBackground(self->analyzeCart());
    });
}

// ---- Catalogue for free items --------------------------------------------------------------

OffersController::StoreIdentity OffersController::StoreIdentity::inForce()
{
    return {
        StoreInfoManager::tenantId(), StoreInfoManager::branchId(), StoreInfoManager::deviceId()};
}

void OffersController::_onStoreInfoInstalled()
{
    // The same store saved again (the start-up screen saves its record twice) keeps the
    // catalogue, or the load under way; a failed round is tried again.
    if (m_catalogueStore == StoreIdentity::inForce() && (m_productsLoaded || m_productsLoading))
        return;
    // Reached for the first record, for a changed store, and for the same store after a round that
    // used up its attempts.
    _startLoadingProducts();
}

void OffersController::_startLoadingProducts()
{
    const StoreIdentity store = StoreIdentity::inForce();
    if (m_catalogueStore != store) {
        // Another store's products are no free items of this one.
        m_allProducts.clear();
        // With the flag down, addFreeItemToCart makes items wait instead of searching the emptied
        // list and reporting them as missing.
        m_productsLoaded = false;
    }
    m_catalogueStore = store;
    m_productsLoading = true;
    // The store and the loading flag are set before this call because the coroutine can run up to
    // its first suspension, or even to its end, inside it.
    runInBackground(_loadProducts(++m_catalogueRound));
}

QCoro::Task<> OffersController::_loadProducts(quint64 round)
{
    QPointer<OffersController> self(this);
    for (int attempt = 1; attempt <= kCatalogueAttempts; ++attempt) {
        QString failure;
        try {
            auto loading = m_loader();
            QList<Product> products = co_await std::move(loading);
            // self is tested first because reading m_catalogueRound needs a living object. A newer
            // round has its own flags to set, so the older one leaves without touching any.
            if (!self || round != m_catalogueRound)
                co_return;
            m_allProducts = std::move(products);
            m_productsLoaded = true;
            m_productsLoading = false;
            // Not inside the offer step that may have asked for the catalogue: that step
            // lists its offer as applied only once it has handed over its free items.
            QMetaObject::invokeMethod(
                this, &OffersController::_addWaitingFreeItems, Qt::QueuedConnection);
            co_return;
        } catch (...) {
            // The error is only noted here, since C++ allows no co_await inside a catch handler;
            // the retry wait has to come after it.
            failure = describeError(std::current_exception());
        }
        if (!self || round != m_catalogueRound)
            co_return;
        diag(QStringLiteral("OffersController: loading the catalogue for free items failed "
                            "(attempt %1/%2): %3")
                 .arg(attempt)
                 .arg(kCatalogueAttempts)
                 .arg(failure));
        // The wait grows with the attempt: with the default step of 2 s, it is 2 s after the first
        // failure and 4 s after the second. The third failure ends the loop without a wait.
        if (attempt < kCatalogueAttempts) {
            auto waiting = QCoro::sleepFor(m_durations.catalogueRetryStep * attempt);
            co_await std::move(waiting);
            if (!self || round != m_catalogueRound)
                co_return;
        }
    }
    // Free items that still wait start another round when the next one is asked for.
    m_productsLoading = false;
}

bool OffersController::_offerStillGives(
    const CartOfferFreeItem &item, const QString &offerName) const
{
    // Offers are matched by name, as a waiting item keeps no offer id. If several applied offers
    // share the name, one that lists the item is enough; the quantity is not compared.
    for (const CartOffer &offer : appliedOffers()) {
        if (offer.name != offerName)
            continue;
        for (const CartOfferFreeItem &free : offer.freeItems) {
            if (free.itemId == item.itemId)
                return true;
        }
    }
    return false;
}

void OffersController::_addWaitingFreeItems()
{
    // The member list is emptied before the walk. This call arrives through the event queue, so
    // the store may have changed by now and m_productsLoaded be false again; addFreeItemToCart
    // then appends to the member list, not to the one being iterated.
    const QList<WaitingFreeItem> waiting = std::exchange(m_waitingFreeItems, {});
    if (waiting.isEmpty())
        return;
    // The cart's saves are held across the loop and released once after it. The early return
    // stands before the hold, so it owes no release.
    cartChangesStarted();
    for (const WaitingFreeItem &entry : waiting) {
        // An offer removed (or a cart changed) meanwhile gives nothing any more.
        if (_offerStillGives(entry.item, entry.offerName))
            addFreeItemToCart(entry.item, entry.offerName);
    }
    cartChangesEnded();
}

// ---- Analysis ------------------------------------------------------------------------------

QCoro::Task<> OffersController::analyzeCart()
{
    QPointer<OffersController> self(this);
    if (!m_cart || m_cart->items().isEmpty()) {
        ++m_generation; // a reply still on its way belongs to a cart that is gone
        _clearOffers();
        co_return;
    }
    m_isLoading = true;
    m_errorMessage.clear();
    emit offersChanged();
    // The local copy identifies this request after the wait. If request 4 is still waiting when
    // request 5 starts, reply 4 finds m_generation at 5 and returns without touching the offers.
    const quint64 generation = ++m_generation;
    try {
        // Inside the try block because a line id that is not a number throws here, which then ends
        // as an error message with the offers cleared.
        Json entries = _prepareCartItemsForAnalysis(m_cart->items());
        auto analysing
            = m_offersService.analyzeCart(StoreInfoManager::branchId(), std::move(entries));
        std::optional<CartAnalysisResponse> reply = co_await std::move(analysing);
        // The controller may be destroyed during the wait, so this test has to come before any
        // member is read.
        if (!self)
            co_return;
        if (generation != m_generation) {
            diag(QStringLiteral("OffersController: dropped the reply of analysis %1 (latest %2)")
                     .arg(generation)
                     .arg(m_generation));
            co_return;
        }
        if (!reply || !reply->status) {
            m_errorMessage = QStringLiteral("Failed to analyze cart for offers");
            _clearOffers();
        } else {
            // Should the processing on the next line throw a std::exception, the handler below
            // resets this response again through _clearOffers.
            m_analysisResponse = reply;
            _processAnalysisResponse(reply->data);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        if (generation != m_generation)
            co_return;
        // _clearOffers leaves m_errorMessage alone, so the text set here is still there when
        // offersChanged is emitted.
        m_errorMessage = QStringLiteral("Error analyzing cart: ") + QString::fromUtf8(e.what());
        diag(m_errorMessage);
        _clearOffers();
    }
    m_isLoading = false;
    emit offersChanged();
}

void OffersController::_processAnalysisResponse(const CartAnalysisData &data)
{
    // The offers that stay applied keep their discounts; nothing else is held.
    _syncCartDiscounts();
    // The flag covers only the automatic offers. The handler lowers it and rethrows, so a failure
    // cannot leave it raised and still reaches analyzeCart.
    setProcessingAutoApply(true);
    try {
        processAutoApplyOffers(data.autoApplyOffers);
    } catch (...) {
        setProcessingAutoApply(false);
        throw;
    }
    setProcessingAutoApply(false);
    setAvailableOffers(data.offers);
    m_bestOffer = data.bestOffer;
    m_recommendations = data.recommendations;
    emit offersChanged();
}

void OffersController::_syncCartDiscounts()
{
    // Clearing before applying again drops entries of offers that are no longer applied. With two
    // applied discount offers saving 3.50 and 0, only the 3.50 is put back.
    clearAllCartOfferDiscounts();
    for (const CartOffer &offer : appliedOffers()) {
        if (offer.isDiscountOffer() && offer.savingsAmount > 0)
            applyCartOfferDiscount(offer.id, offer.name, offer.savingsAmount);
    }
}

void OffersController::_clearOffers()
{
    // Items still waiting go together with the offers that gave them. The catalogue itself stays,
    // as it belongs to the store and not to the cart. Unlike clearAllOffers, this method does not
    // call clearRewardItems.
    m_waitingFreeItems.clear();
    m_recommendations.clear();
    m_bestOffer.reset();
    m_analysisResponse.reset();
    // The cart deducts only what is applied.
    if (m_cart && !m_cart->offerDiscounts().isEmpty())
        m_cart->clearOfferDiscounts();
    resetOfferState(); // tells the observers once
}

void OffersController::clearAllOffers()
{
    if (m_cart) {
        m_cart->clearOfferDiscounts();
        m_cart->clearRewardItems();
    }
    _clearOffers();
}

void OffersController::clearAllFreeItems()
{
    // The applied offers stay in place here, so an item left waiting would pass _offerStillGives
    // and be added once the catalogue arrives.
    m_waitingFreeItems.clear();
    if (m_cart)
        m_cart->clearRewardItems();
}

Json OffersController::getOrderPayloadData() const
{
    if (appliedOffers().isEmpty())
        return Json::object();
    Json ids = Json::array();
    for (const CartOffer &offer : appliedOffers())
        ids.push_back(offer.id);
    return Json::object(
        {{"applied_offer_ids", std::move(ids)}, {"total_offer_discount", totalDiscount()}});
}

Json OffersController::_prepareCartItemsForAnalysis(const QList<CartItem> &lines)
{
    Json entries = Json::array();
    for (const CartItem &line : lines) {
        const std::optional<qint64> id = core::json::parseInteger(line.id);
        // One such line fails the whole list, so neither an analysis nor a coupon check is sent
        // for a part of the cart.
        if (!id)
            throw std::invalid_argument(
                "the item id \"" + line.id.toStdString() + "\" is not a number");
        // The flat price text is preferred, and numericPrice() steps in when it does not parse. A
        // flat price of "4.50" with quantity 3 gives a price of 4.5 and a total_price of 13.5.
        const double price = core::json::parseDecimal(line.flatPrice).value_or(line.numericPrice());
        Json entry = Json::object({{"item_id", *id}, {"quantity", line.quantity}, {"price", price},
            {"total_price", price * line.quantity}});
        // A line without a known variation carries no variation_id key at all, rather than a null.
        if (const std::optional<qint64> variation = _getVariationIdFromCartItem(line))
            entry["variation_id"] = *variation;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<qint64> OffersController::_getVariationIdFromCartItem(const CartItem &line)
{
    try {
        std::optional<qint64> found;
        // The "size" choice is tried before the others. With "size" set to "Large" and a variation
        // entry named "Large" whose id is "31", the result is 31.
        if (const Json *size = core::json::valueOf(line.customizations, "size")) {
            forEachVariation(line.variations, [&](const Json &entry) {
                const Json *name = core::json::find(entry, "name");
                if (!name || *name != *size)
                    return false;
                if (const Json *id = core::json::valueOf(entry, "id"))
                    found = wholeNumber(*id);
                else if (const Json *other = core::json::valueOf(entry, "item_variation_id"))
                    found = wholeNumber(*other);
                else
                    return false;
                // An entry whose name matches but whose id is no whole number returns false, so
                // the search goes on with the entries after it.
                return found.has_value();
            });
            if (found)
                return found;
        }
        if (!line.customizations.is_object())
            return std::nullopt;
        // The second pass tries every non-empty text choice against the entry names and takes the
        // first that yields a number. It reads only "id", not "item_variation_id".
        for (const auto &[key, value] : line.customizations.items()) {
            if (!value.is_string() || value.get_ref<const std::string &>().empty())
                continue;
            forEachVariation(line.variations, [&](const Json &entry) {
                const Json *name = core::json::find(entry, "name");
                const Json *id = core::json::valueOf(entry, "id");
                if (!name || *name != value || !id)
                    return false;
                found = wholeNumber(*id);
                return found.has_value();
            });
            if (found)
                return found;
        }
    } catch (const std::exception &e) {
        // Unlike a bad item id, a failure here does not stop the request; the line is sent without
        // its variation.
        diag(QStringLiteral("No variation id for the line: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// ---- Coupons -------------------------------------------------------------------------------

CartOffer OffersController::_createOfferFromCouponData(const Json &data, const QString &code)
{
    // Missing fields fall back to defaults. Data with only id 5 and discount_amount 2.5, with code
    // "SAVE", gives the name "Coupon: SAVE", the type "coupon", and 2.5 as both savings and total
    // benefit.
    CartOffer offer;
    offer.id = core::json::integerOr(data, "id", 0);
    offer.name = core::json::textOr(data, "name", QStringLiteral("Coupon: ") + code);
    offer.type = core::json::textOr(data, "type", QStringLiteral("coupon"));
    offer.savingsAmount = core::json::numberOr(data, "discount_amount", 0.0);
    offer.totalBenefit = offer.savingsAmount;
    offer.displayText = core::json::textOr(data, "display_text", QStringLiteral("COUPON APPLIED"));
    offer.userMessage = QStringLiteral("Coupon ") + code + QStringLiteral(" applied successfully");
    offer.stackable = true;
    return offer;
}

// The code is taken by value because the coroutine uses it again after the wait, when a caller's
// string might be gone.
QCoro::Task<> OffersController::validateCoupon(QString code)
{
    QPointer<OffersController> self(this);
    // A blank code is turned down before m_isLoading is raised, so this early return has nothing
    // to undo.
    if (code.trimmed().isEmpty()) {
        showOfferNotice(NoticeKind::Error, QStringLiteral("Invalid Coupon"),
            QStringLiteral("Please enter a valid coupon code"), 3000);
        co_return;
    }
    m_isLoading = true;
    emit offersChanged();
    try {
        // Thrown inside the try block so that a missing cart takes the same way out as a failed
        // request: an error notice, and m_isLoading lowered at the end.
        if (!m_cart)
            throw std::runtime_error("no cart");
        Json entries = _prepareCartItemsForAnalysis(m_cart->items());
        auto validating = m_offersService.validateCoupon(
            code.trimmed(), std::move(entries), m_cart->totalAmount());
        const ApiResponse answer = co_await std::move(validating);
        if (!self)
            co_return;
        // A successful answer whose data is absent or null counts as a refusal too, and the
        // answer's own message is shown.
        if (!answer.success || !answer.data || answer.data->is_null()) {
            showOfferNotice(
                NoticeKind::Error, QStringLiteral("Invalid Coupon"), answer.message, 3000);
        } else {
            const CartOffer offer
                = _createOfferFromCouponData(core::json::requireMap(*answer.data, "data"), code);
            applyOffer(offer);
            // applyOffer returns nothing that is checked here, so the applied state is asked for
            // before success is announced.
            if (isOfferApplied(offer)) {
                showOfferNotice(NoticeKind::Success, QStringLiteral("Coupon Applied!"),
                    QStringLiteral("Your coupon has been successfully applied"), 3000);
            }
        }
    } catch (const std::exception &e) {
        diag(QStringLiteral("Coupon validation failed: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return;
        showOfferNotice(NoticeKind::Error, QStringLiteral("Error"),
            QStringLiteral("Failed to validate coupon. Please try again."), 3000);
    }
    // Success, refusal and failure all come through here; only a blank code or a destroyed
    // controller leaves earlier.
    m_isLoading = false;
    emit offersChanged();
}

// ---- Hooks ---------------------------------------------------------------------------------

void OffersController::applyCartOfferDiscount(
    qint64 offerId, const QString &offerName, double amount)
{
    // m_cart is a QPointer: it is null before onInit and becomes null when the cart is destroyed.
    // The hooks then skip the cart instead of failing.
    if (m_cart)
        m_cart->applyOfferDiscount(offerId, offerName, amount);
}

void OffersController::removeCartOfferDiscount(qint64 offerId)
{
    if (m_cart)
        m_cart->removeOfferDiscount(offerId);
}

void OffersController::clearAllCartOfferDiscounts()
{
    if (m_cart)
        m_cart->clearOfferDiscounts();
}

void OffersController::cartChangesStarted()
{
    if (m_cart)
        m_cart->holdSaves();
    // The entry is added even when m_cart is null, so that each end takes off the entry of its own
    // start. Nested runs unwind in reverse order.
    m_heldCarts.append(m_cart);
}

void OffersController::cartChangesEnded()
{
    if (m_heldCarts.isEmpty())
        return;
    // The release goes to the cart that was held at the start, not to whatever m_cart points to
    // now. A cart destroyed in between shows up as null and is skipped.
    const QPointer<CartController> cart = m_heldCarts.takeLast();
    if (cart)
        cart->releaseSaves();
}

Product OffersController::_createFreeProduct(const Product &product)
{
    // Starts from an empty Product and copies only what identifies and presents the item, so other
    // fields keep their defaults and not the catalogue's values. The price is zero, and the
    // product counts as available whatever the catalogue says.
    Product free;
    free.id = product.id;
    free.name = product.name;
    free.cover = product.cover;
    free.preview = product.preview;
    free.thumb = product.thumb;
    free.itemType = product.itemType;
    free.spiceLevel = product.spiceLevel;
    free.description = QStringLiteral("Free item from offer");
    free.flatPrice = QStringLiteral("0.00");
    free.currencyPrice = AppConfig::currencySymbol() + QStringLiteral("0.00");
    free.status = QStringLiteral("1");
    free.isAvailable = true;
    return free;
}

void OffersController::addFreeItemToCart(const CartOfferFreeItem &item, const QString &offerName)
{
    if (!m_productsLoaded) {
        // The catalogue of this store is not in yet: the item waits for it.
        m_waitingFreeItems.append({item, offerName});
        diag(QStringLiteral("Free item %1 of offer %2 waits for the catalogue")
                 .arg(item.itemId)
                 .arg(offerName));
        // A load under way will serve the item, so a round is started only when none is running,
        // for instance after the last one used up its attempts. Without a store record the item
        // waits until _onStoreInfoInstalled starts the load.
        if (!m_productsLoading && StoreInfoManager::storeInfoInstalled())
            _startLoadingProducts();
        return;
    }
    // Offers give numeric ids while products carry text ids, so 42 is compared as "42". The first
    // product that matches is used.
    const QString id = QString::number(item.itemId);
    for (const Product &product : std::as_const(m_allProducts)) {
        if (product.id == id) {
            if (m_cart)
                m_cart->addRewardItemToCart(_createFreeProduct(product), item.quantity, offerName);
            return;
        }
    }
    diag(QStringLiteral("Free item %1 of offer %2 is not in the catalogue").arg(id, offerName));
}

void OffersController::removeCartFreeItem(const CartOfferFreeItem &item, const QString &offerName)
{
    // The item may still be waiting instead of lying in the cart, so both places are cleared. Id
    // and offer name must both match, which keeps the same item given by another offer.
    m_waitingFreeItems.removeIf([&](const WaitingFreeItem &entry) {
        return entry.item.itemId == item.itemId && entry.offerName == offerName;
    });
    if (m_cart)
        m_cart->removeRewardItem(QString::number(item.itemId), offerName);
}

void OffersController::showOfferNotice(
    NoticeKind kind, const QString &title, const QString &message, int durationMs)
{
    using Kind = platform::Notices::Kind;
    Kind shown = Kind::Info;
    switch (kind) {
    case NoticeKind::Info:
        shown = Kind::Info;
        break;
    case NoticeKind::Success:
        shown = Kind::Success;
        break;
    case NoticeKind::Warning:
        shown = Kind::Warning;
        break;
    case NoticeKind::Error:
        shown = Kind::Error;
        break;
    }
    platform::Notices::instance().showNotice(shown, title, message, durationMs);
}

void OffersController::offerStateChanged()
{
    // isLoading, errorMessage, totalDiscount and appliedOfferCount share this one notify signal,
    // so bindings to them are refreshed together.
    emit offersChanged();
}

} // namespace corvanta

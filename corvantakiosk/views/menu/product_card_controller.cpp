/*
 * Turns one product and its cart quantity into the texts, flags and controls that QML binds to,
 * and carries out taps on the card. The getters compute from the stored product each time, so the
 * setters must emit the signal of each value they affect. A tap on add goes through decideAdd,
 * which picks one step; that step then calls the installed ProductCardActions, directly or from a
 * coroutine kept in m_tasks. Those coroutines copy the product before they wait, because the
 * controller may be given another product meanwhile.
 */
#include "corvantakiosk/views/menu/product_card_controller.h"

#include "corvantakiosk/services/item_stock_check.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/inventory_error_view.h"
#include "corvantakiosk/views/menu/product_card_logic.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <QColor>

namespace corvanta {

using Json = core::json::Json;

namespace {

// Until the menu wires the cart's add and the customisation sheets, each step only says what
// it would have done.
class UnwiredActions : public ProductCardActions
{
public:
    void addToCart(const Product &product) override { report("add", product.name); }
    void addToCartWithCustomizations(const Product &product, const Json &, const QString &) override
    {
        report("add with customisations", product.name);
    }
    void removeFromCart(const QString &itemId) override { report("remove", itemId); }
    void openWeightPanel(const Product &product) override { report("weight panel", product.name); }
    void openCustomizationSheet(const Product &product) override
    {
        report("customisation sheet", product.name);
    }
    QCoro::Task<std::optional<ComboChoice>> openComboSheet(const Product &product) override
    {
        report("combo sheet", product.name);
        co_return std::nullopt;
    }
    void showInventoryError(const QString &productName, const Json &) override
    {
        report("stock refusal", productName);
    }
    void clearSearch() override { }

private:
    static void report(const char *step, const QString &what)
    {
        diag(QStringLiteral("Card step not wired: %1 (%2)").arg(QLatin1String(step), what));
    }
};

std::shared_ptr<ProductCardActions> &installed()
{
    static std::shared_ptr<ProductCardActions> actions = std::make_shared<UnwiredActions>();
    return actions;
}

// Outlet types whose details sheet shows no veg mark; a type that is not listed counts as selling
// food.
const QStringList kNonFoodOutlets
    = {QStringLiteral("salon"), QStringLiteral("apparel"), QStringLiteral("dry_fruit_shop"),
        QStringLiteral("grocery_store"), QStringLiteral("electronics_store")};

} // namespace

ProductCardActions &ProductCardActions::current()
{
    return *installed();
}

// A coroutine that waits inside an action needs this owning pointer: install() may drop the stored
// one meanwhile, and a plain reference from current() would then dangle.
std::shared_ptr<ProductCardActions> ProductCardActions::shared()
{
    return installed();
}

void ProductCardActions::install(std::shared_ptr<ProductCardActions> actions)
{
    installed() = actions ? std::move(actions) : std::make_shared<UnwiredActions>();
}

// Both view models are optional. Without a cart the add flow sees no lines, and without a
// selection prices use the code for an empty service text, which is 10.
ProductCardController::ProductCardController(QObject *parent)
    : QObject(parent)
    , m_cart(platform::ServiceRegistry::instance().tryFind<CartController>())
    , m_selection(platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>())
{
    if (m_selection) {
        connect(m_selection, &ServiceSelectionController::selectionChanged, this,
            &ProductCardController::priceChanged);
    }
    // The stock checks are shared by all cards and report the product's id, so each card passes on
    // only the changes of the product it shows now.
    connect(&ItemStockChecks::instance(), &ItemStockChecks::checkingChanged, this,
        [this](const QString &productId) {
            if (productId == m_product.id)
                emit checkingChanged();
        });
}

bool ProductCardController::checking() const
{
    return ItemStockChecks::instance().isChecking(m_product.id);
}

// Something that is not a Product is reported and dropped, and the card keeps the product it had.
void ProductCardController::setProduct(const QVariant &product)
{
    if (!product.canConvert<Product>()) {
        diag(QStringLiteral("A product card was given something that is not a product"));
        return;
    }
    setProduct(product.value<Product>());
}

// Emits without comparing old and new, so giving the same product again also refreshes the
// bindings. The checking state is among them because it is looked up by product id, and the new
// product may already have a check running. The quantity is left as it was and has to be set
// separately.
void ProductCardController::setProduct(const Product &product)
{
    m_product = product;
    emit productChanged();
    emit checkingChanged();
    emit cardHeightChanged();
    emit priceChanged();
    emit controlsChanged();
}

void ProductCardController::setQuantity(int quantity)
{
    if (quantity == m_quantity)
        return;
    m_quantity = quantity;
    emit quantityChanged();
    // The controls depend on the quantity: going from 0 to 1 turns the add button into the
    // stepper.
    emit controlsChanged();
}

QString ProductCardController::pictureUrl() const
{
    return m_product.thumb.isEmpty() ? StoreInfoManager::logoUrl() : m_product.thumb;
}

bool ProductCardController::outOfStock() const
{
    return product_card::isOutOfStock(m_product);
}

bool ProductCardController::choiceUnavailable() const
{
    return product_card::isChoiceUnavailable(m_product);
}

// The logo fallback counts as a picture here, so a product without a thumb can still carry the
// mark.
bool ProductCardController::cardVegMark() const
{
    return !pictureUrl().isEmpty()
        && StoreInfoManager::isFilterEnabled(QStringLiteral("veg_non_veg"));
}

bool ProductCardController::detailsVegMark() const
{
    return !kNonFoodOutlets.contains(StoreInfoManager::outletType());
}

int ProductCardController::orderType() const
{
    return product_card::orderTypeCodeFor(
        m_selection ? m_selection->selectedServiceText() : QString());
}

QString ProductCardController::priceText() const
{
    return product_card::priceLine(m_product, orderType(), AppConfig::currencySymbol());
}

// A "From" price or the unavailable text is shown even when the product has sizes. Only an
// ordinary product with sizes gets an empty text, since its size chips then show the prices.
QString ProductCardController::detailsPriceText() const
{
    if (product_card::choiceFromPrice(m_product) || choiceUnavailable()
        || m_product.availableSizes().isEmpty())
        return product_card::priceLine(m_product, orderType(), AppConfig::currencySymbol());
    return {};
}

QStringList ProductCardController::sizeChips() const
{
    QStringList chips;
    const QString currency = AppConfig::currencySymbol();
    for (const QString &size : m_product.availableSizes()) {
        // Each chip shows the full price of the size, not its surcharge: a base of 100 and a size
        // that adds 50 give 150.00.
        const double price = product_card::sizePrice(m_product, size, orderType());
        chips << tr("%1 : %2%3").arg(size, currency, QString::number(price, 'f', 2));
    }
    return chips;
}

QString ProductCardController::controls() const
{
    switch (product_card::controlsFor(m_product, m_quantity)) {
    case product_card::Controls::Unavailable:
        return QStringLiteral("unavailable");
    case product_card::Controls::AddButton:
        return QStringLiteral("add");
    case product_card::Controls::Stepper:
        break;
    }
    return QStringLiteral("stepper");
}

void ProductCardController::setCardWidth(qreal width)
{
    if (qFuzzyCompare(width, m_cardWidth))
        return;
    m_cardWidth = width;
    emit cardWidthChanged();
    // The height is derived from the width, so its bindings must be told as well.
    emit cardHeightChanged();
}

qreal ProductCardController::cardHeight() const
{
    return product_card::cardHeight(m_cardWidth, outOfStock());
}

// The decision is made on the cart's lines at the moment of the tap. With no cart the list is
// empty, so the repeat dialog, which needs a line, cannot be chosen; that is why runRepeatDialog
// uses m_cart without a check.
void ProductCardController::add()
{
    const QList<CartItem> lines = m_cart ? m_cart->items() : QList<CartItem>();
    const auto decision = product_card::decideAdd(m_product, lines);
    // Finished coroutines are cleared out here and in openDetails(), before a new one is stored;
    // otherwise the list would grow with each tap.
    std::erase_if(m_tasks, [](const QCoro::Task<> &task) { return task.isReady(); });
    auto &actions = ProductCardActions::current();
    switch (decision.step) {
    case product_card::AddStep::Nothing:
        return;
    case product_card::AddStep::WeightPanel:
        actions.openWeightPanel(m_product);
        return;
    case product_card::AddStep::RepeatDialog:
        // The decision's index is always set for this step, so it can be dereferenced.
        m_tasks.push_back(runRepeatDialog(*decision.line));
        return;
    case product_card::AddStep::CustomizationSheet:
        actions.openCustomizationSheet(m_product);
        return;
    case product_card::AddStep::ComboSheet:
        m_tasks.push_back(runComboSheet());
        return;
    case product_card::AddStep::CheckAndAdd:
        m_tasks.push_back(checkItemWithOffers());
        return;
    }
}

void ProductCardController::remove()
{
    ProductCardActions::current().removeFromCart(m_product.id);
}

void ProductCardController::openDetails()
{
    if (outOfStock())
        return;
    std::erase_if(m_tasks, [](const QCoro::Task<> &task) { return task.isReady(); });
    m_tasks.push_back(showDetails());
}

void ProductCardController::reportPictureError(const QString &url, const QString &error) const
{
    diag(QStringLiteral("Picture of %1 (%2) did not load: %3").arg(m_product.name, url, error));
}

QCoro::Task<> ProductCardController::showDetails()
{
    // The sheet shows what it is given; it holds no state of its own.
    QVariantMap properties;
    // The product is copied into the map before the wait, so the sheet shows the one that was
    // tapped.
    properties.insert(QString::fromLatin1("product"), product());
    co_await platform::Notices::instance().showBottomSheet(
        QUrl(QString::fromLatin1(kDetailsPage)), properties);
}

// Repeating adds the found line's customisations at that line's own price. "new" opens an empty
// choice instead, and a different or missing answer leaves the cart and the search as they are.
QCoro::Task<> ProductCardController::runRepeatDialog(qsizetype line)
{
    const Product product = m_product;
    // The line is copied before the dialog opens, because the index fits only the cart as it was
    // at the tap; lines added or removed during the wait could shift it.
    const CartItem found = m_cart->items().value(line);
    QVariantMap properties;
    properties.insert(QString::fromLatin1("productName"), product.name);
    const QVariant answer = co_await platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(kRepeatPage)), properties, true);
    // Fetched after the wait, so actions installed while the dialog was open are the ones used.
    auto &actions = ProductCardActions::current();
    if (answer.toString() == QStringLiteral("repeat")) {
        actions.addToCartWithCustomizations(product, found.customizations, found.flatPrice);
        actions.clearSearch();
    } else if (answer.toString() == QStringLiteral("new")) {
        actions.openCustomizationSheet(product);
    }
}

QCoro::Task<> ProductCardController::runComboSheet()
{
    const Product product = m_product;
    const auto actions = ProductCardActions::shared();
    const auto choice = co_await actions->openComboSheet(product);
    // A dismissed sheet adds nothing. A choice without a unit price falls back to the product's
    // flat price.
    if (choice)
        actions->addToCartWithCustomizations(product, Json {{"combo_groups", choice->groups}},
            choice->unitPrice.isEmpty() ? product.flatPrice : choice->unitPrice);
}

QCoro::Task<> ProductCardController::checkItemWithOffers()
{
    const Product product = m_product;
    auto &actions = ProductCardActions::current();
    // Only an explicit false skips the stock check. An absent value goes through it, although
    // isOutOfStock() treats absent as untracked.
    if (product.trackInventory == false) {
        actions.addToCart(product);
        actions.clearSearch();
        co_return;
    }
    const QPointer<CartController> cart = m_cart;
    const int shown = m_quantity;
    ItemStockChecks::Request request;
    request.productId = product.id;
    // The request gets its own copies and a guarded cart pointer instead of the controller. If the
    // cart is gone, the quantity shown at the tap stands in for the real count.
    request.inCart = [cart, shown, id = product.id] {
        return cart ? cart->getItemQuantity(id) : shown;
    };
    request.add = [product] {
        // The card may be gone (the grid reuses its cells); the answer still counts.
        auto &after = ProductCardActions::current();
        after.addToCart(product);
        after.clearSearch();
    };
    const ItemStockChecks::Outcome outcome
        = co_await ItemStockChecks::instance().check(std::move(request));
    // When the item was added, the add callback has done the work; only a refusal is left to
    // report, with the data that came with it.
    if (!outcome.added)
        ProductCardActions::current().showInventoryError(product.name, outcome.data);
}

} // namespace corvanta

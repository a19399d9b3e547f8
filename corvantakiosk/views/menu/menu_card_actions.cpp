/*
 * Carries out a product card's steps against the live cart and menu, and joins the menu to the
 * cart. wireMenuToCart installs the action object, gives the customisation sheet its candidate
 * products, and hands the cart a catalogue reader and change notices. The actions look up the cart
 * or menu at each step instead of keeping it, so a step whose target is absent changes nothing.
 * The cart must be registered before wireMenuToCart runs, or its part of the wiring is skipped.
 */
#include "corvantakiosk/views/menu/menu_card_actions.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/views/menu/customisation_flow.h"
#include "corvantakiosk/views/menu/customization_sheet_state.h"
#include "corvantakiosk/views/menu/inventory_error_view.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "platform/registry/service_registry.h"

#include <QPointer>

namespace corvanta {

namespace {

// The card's steps on the running kiosk.
class MenuCardActions : public ProductCardActions
{
public:
    void addToCart(const Product &product) override
    {
        if (CartController *cart = this->cart())
            cart->addToCart(product);
    }

    void addToCartWithCustomizations(
        const Product &product, const Json &customizations, const QString &unitPrice) override
    {
        if (CartController *cart = this->cart())
            cart->addToCartWithCustomizations(product, customizations, unitPrice);
    }

    void removeFromCart(const QString &itemId) override
    {
        if (CartController *cart = this->cart())
            cart->removeFromCart(itemId);
    }

    void openWeightPanel(const Product &product) override
    {
        // The override returns void, so the flow runs in the background and the card does not
        // learn how it ended.
        runInBackground(CustomisationFlow::openWeightPanel(product));
    }

    void openCustomizationSheet(const Product &product) override
    {
        runInBackground(CustomisationFlow::openCustomizationSheet(product));
    }

    QCoro::Task<std::optional<ComboChoice>> openComboSheet(const Product &product) override
    {
        const auto pick = co_await CustomisationFlow::openComboSheet(product);
        // An empty pick is passed on as nullopt, so the awaiting card can tell "no choice made"
        // from a chosen combo.
        if (!pick)
            co_return std::nullopt;
        co_return ComboChoice {pick->groups, pick->unitPrice};
    }

    void showInventoryError(const QString &productName, const Json &data) override
    {
        // The card has no action for "Add Available": the dialog only closes.
        runInBackground(discard(InventoryErrorView::show(productName, data, false)));
    }

    void clearSearch() override
    {
        if (MenuViewModel *menu = MenuLocator::instance().live())
            menu->setSearchQuery(QString());
    }

private:
    static CartController *cart()
    {
        // A missing cart is logged here once for all callers; they only have to test for null.
        CartController *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
        if (!cart)
            diag(QStringLiteral("CartController not registered - the card cannot add"));
        return cart;
    }

    // Awaits the dialog to its end and drops its answer. The task is taken by value, so this
    // coroutine owns it while the dialog is open.
    static QCoro::Task<> discard(QCoro::Task<QVariant> task) { co_await std::move(task); }
};

} // namespace

void wireMenuToCart()
{
    ProductCardActions::install(std::make_shared<MenuCardActions>());

    CustomizationSheetState::installCandidateSource([]() -> QList<Product> {
        MenuViewModel *menu = MenuLocator::instance().live();
        if (!menu)
            return {};
        // A product found in more than one of the three lists stays in as often as it occurs; the
        // copy from products() comes first.
        QList<Product> candidates = menu->products();
        candidates += menu->filteredProducts();
        candidates += menu->searchResults();
        return candidates;
    });

    CartController *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    if (!cart) {
        diag(QStringLiteral("CartController not registered - the cart reads no catalogue"));
        return;
    }
    // nullopt means that no menu is live, which the cart can tell apart from a live menu with an
    // empty product list.
    cart->setCatalogueReader([]() -> std::optional<QList<Product>> {
        if (MenuViewModel *menu = MenuLocator::instance().live())
            return menu->products();
        return std::nullopt;
    });
    // Only menus made after this line are hooked up, so the wiring has to come before the menu is
    // made.
    QObject::connect(&MenuLocator::instance(), &MenuLocator::menuMade, cart,
        [cart = QPointer<CartController>(cart)](MenuViewModel *menu) {
            if (!cart || !menu)
                return;
            QObject::connect(menu, &MenuViewModel::productsChanged, cart,
                &CartController::notifyCatalogueChanged);
            // The new menu may already hold products, so the cart is told once without waiting for
            // productsChanged.
            cart->notifyCatalogueChanged();
        });
}

} // namespace corvanta

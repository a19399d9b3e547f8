#include "corvantakiosk/views/menu/menu_card_actions.h"

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

namespace {

CartController *cart()
{
    return platform::ServiceRegistry::instance().tryFind<CartController>();
}

bool isPlain(const CartItem &line)
{
    return line.customizations.empty() && line.addons.empty() && line.extras.empty()
        && line.variations.empty();
}

void report(const char *step, const QString &what)
{
    diag(QStringLiteral("Card step not wired: %1 (%2)").arg(QLatin1String(step), what));
}

} // namespace

void MenuCardActions::addToCart(const Product &product)
{
    CartController *target = cart();
    if (!target) {
        report("add", product.name);
        return;
    }
    QList<CartItem> lines = target->items();
    for (CartItem &line : lines) {
        if (line.id == product.id && isPlain(line)) {
            ++line.quantity;
            target->setItems(std::move(lines));
            return;
        }
    }
    lines << CartItem::fromProduct(product);
    target->setItems(std::move(lines));
}

void MenuCardActions::addToCartWithCustomizations(
    const Product &product, const Json &customizations, const QString &unitPrice)
{
    CartController *target = cart();
    if (!target) {
        report("add with customisations", product.name);
        return;
    }
    try {
        QList<CartItem> lines = target->items();
        for (CartItem &line : lines) {
            if (line.id == product.id && line.customizations == customizations) {
                ++line.quantity;
                target->setItems(std::move(lines));
                return;
            }
        }
        lines << CartItem::fromProductWithCustomizations(product, customizations, unitPrice);
        target->setItems(std::move(lines));
    } catch (const std::exception &error) {
        diag(QStringLiteral("A customised line was not added (%1): %2")
                 .arg(product.name, QString::fromUtf8(error.what())));
    }
}

void MenuCardActions::removeFromCart(const QString &itemId)
{
    CartController *target = cart();
    if (!target)
        return;
    QList<CartItem> lines = target->items();
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id != itemId)
            continue;
        if (at < 0 || isPlain(lines[i])) {
            at = i;
            if (isPlain(lines[i]))
                break;
        }
    }
    if (at < 0)
        return;
    if (--lines[at].quantity <= 0)
        lines.removeAt(at);
    target->setItems(std::move(lines));
}

void MenuCardActions::openWeightPanel(const Product &product)
{
    report("weight panel", product.name);
}

void MenuCardActions::openCustomizationSheet(const Product &product)
{
    report("customisation sheet", product.name);
}

QCoro::Task<std::optional<MenuCardActions::Json>> MenuCardActions::openComboSheet(
    const Product &product)
{
    report("combo sheet", product.name);
    co_return std::nullopt;
}

void MenuCardActions::showInventoryError(const QString &productName, const Json &)
{
    report("stock refusal", productName);
}

void MenuCardActions::clearSearch()
{
    if (MenuViewModel *menu = MenuLocator::instance().menu())
        menu->setSearchQuery(QString());
}

void MenuCardActions::install()
{
    ProductCardActions::install(std::make_shared<MenuCardActions>());
}

} // namespace corvanta

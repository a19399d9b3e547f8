/*
 * Joins the menu's product rows with the cart, so that a card reads its product and its quantity
 * from one row. The identity proxy passes the source rows through, and data() adds two roles,
 * taking the quantity from a hash kept per product id. A cart signal makes cartChanged rebuild
 * that hash and compare it with the old one. The cart is looked up only in the constructor, so it
 * must be registered before a model is made; without it the quantities read 0.
 */
#include "corvantakiosk/views/menu/menu_grid_model.h"

#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_list_models.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "platform/registry/service_registry.h"

#include <QSet>

namespace corvanta {

namespace {

// Adds up the lines by product id: two lines of one product with 2 and 1 units give 3.
QHash<QString, int> quantitiesOf(const CartController *cart)
{
    QHash<QString, int> quantities;
    if (!cart)
        return quantities;
    for (const CartItem &line : cart->items())
        quantities[line.id] += line.quantity;
    return quantities;
}

} // namespace

MenuGridModel::MenuGridModel(QObject *parent)
    : QIdentityProxyModel(parent)
    , m_cart(platform::ServiceRegistry::instance().tryFind<CartController>())
{
    if (m_cart) {
        connect(m_cart, &CartController::itemsChanged, this, &MenuGridModel::cartChanged);
        connect(m_cart, &CartController::quantitiesChanged, this, &MenuGridModel::cartChanged);
        // Filled at once, so that cards show the right quantities before the first cart signal.
        m_quantities = quantitiesOf(m_cart);
    }
    connect(this, &QAbstractItemModel::rowsInserted, this, &MenuGridModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MenuGridModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MenuGridModel::countChanged);
}

MenuProductModel *MenuGridModel::products() const
{
    return m_products;
}

void MenuGridModel::setProducts(MenuProductModel *products)
{
    if (products == m_products)
        return;
    // Set before setSourceModel, whose reset can make a view call data(), which reads m_products.
    m_products = products;
    setSourceModel(products);
    emit productsChanged();
    emit countChanged();
}

QVariant MenuGridModel::data(const QModelIndex &index, int role) const
{
    if (role != ProductRole && role != QuantityInCartRole)
        return QIdentityProxyModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || !m_products) {
        return {};
    }
    const Product *product = m_products->productAt(index.row());
    if (!product)
        return {};
    if (role == ProductRole)
        return QVariant::fromValue(*product);
    return m_quantities.value(product->id);
}

QHash<int, QByteArray> MenuGridModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(ProductRole, "product");
    names.insert(QuantityInCartRole, "quantityInCart");
    return names;
}

void MenuGridModel::cartChanged()
{
    QHash<QString, int> now = quantitiesOf(m_cart);
    QSet<QString> changed;
    // From {a: 2, b: 1} to {a: 3, c: 1} this loop finds a and c, as a missing id counts as 0; the
    // next loop finds b, which left the cart.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_quantities.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    for (auto it = m_quantities.cbegin(); it != m_quantities.cend(); ++it) {
        if (!now.contains(it.key()))
            changed.insert(it.key());
    }
    // Stored before dataChanged goes out, since views read the new quantity while handling it.
    m_quantities = std::move(now);
    if (changed.isEmpty() || !m_products)
        return;
    const QList<int> roles {QuantityInCartRole};
    for (int row = 0; row < rowCount(); ++row) {
        const Product *product = m_products->productAt(row);
        if (product && changed.contains(product->id)) {
            const QModelIndex at = index(row, 0);
            emit dataChanged(at, at, roles);
        }
    }
}

} // namespace corvanta

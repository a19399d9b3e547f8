#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class CartController;
class MenuProductModel;

// The product grid's rows as the cards read them: the menu's product rows, each with the whole
// product record ("product") and the quantity of that product in the cart
// ("quantityInCart"). When the cart's lines change, only the rows of the products whose
// quantity changed are reported, so the other cards are left alone.
class MenuGridModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        corvanta::MenuProductModel *products READ products WRITE setProducts NOTIFY productsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ProductRole = Qt::UserRole + 100, QuantityInCartRole };

    explicit MenuGridModel(QObject *parent = nullptr);

    MenuProductModel *products() const;
    void setProducts(MenuProductModel *products);
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void productsChanged();
    void countChanged();

private:
    void cartChanged();

    QPointer<MenuProductModel> m_products;
    QPointer<CartController> m_cart;
    QHash<QString, int> m_quantities; // product id -> quantity in the cart
};

} // namespace corvanta

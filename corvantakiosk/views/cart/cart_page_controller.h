#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/views/cart/cart_pricing.h"
#include "corvantakiosk/views/cart/row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

class CartController;
class OffersController;

// One line of the registered cart, as the cart page's editable line and the checkout line show
// it: its texts, flags and the rows under its name (the cart page's summary, or with `checkout`
// the checkout line's rows). It follows the line at `row` and works its rows out again only
// when that line changed.
class CartLineView : public QObject
{
public:
    static constexpr const char *kRepeatDialog
        = "qrc:/qt/qml/Corvanta/views/menu/CustomizationRepeatDialog.qml";
    static constexpr const char *kWeightDialog
        = "qrc:/qt/qml/Corvanta/views/cart/WeightEditDialog.qml";
    static constexpr const char *kInstructionDialog
        = "qrc:/qt/qml/Corvanta/views/cart/CartInstructionDialog.qml";

private:
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(bool checkout READ checkout WRITE setCheckout NOTIFY rowChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(QString itemId READ itemId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString thumb READ thumb NOTIFY changed)
    Q_PROPERTY(int quantity READ quantity NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool isReward READ isReward NOTIFY changed)
    Q_PROPERTY(bool isWeighed READ isWeighed NOTIFY changed)
    Q_PROPERTY(QString weightChip READ weightChip NOTIFY changed)
    Q_PROPERTY(QString instruction READ instruction NOTIFY changed)
    Q_PROPERTY(int spiceLevel READ spiceLevel NOTIFY changed)
    Q_PROPERTY(corvanta::RowModel *rows READ rows CONSTANT)
public:
    explicit CartLineView(QObject *parent = nullptr);

    int row() const { return m_row; }
    void setRow(int row);
    bool checkout() const { return m_checkout; }
    void setCheckout(bool checkout);

    bool valid() const { return m_line.has_value(); }
    QString itemId() const { return m_line ? m_line->id : QString(); }
    QString name() const { return m_line ? m_line->name : QString(); }
    QString thumb() const { return m_line ? m_line->thumbImage : QString(); }
    int quantity() const { return m_line ? m_line->quantity : 0; }
    QString totalText() const;
    bool isReward() const;
    bool isWeighed() const;
    QString weightChip() const;
    QString instruction() const;
    int spiceLevel() const { return m_line ? m_line->spiceLevel : 0; }
    RowModel *rows() { return &m_rows; }

    // The line's operations, through the cart: one less (the line goes below 2), one more (or
    // the repeat dialog for a customised line), removal (the offers start again), the weight
    // dialog and the instruction dialog. A free line's quantity does not change.
    Q_INVOKABLE void decrement();
    Q_INVOKABLE void increment();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void editWeight();
    Q_INVOKABLE void editInstruction();

signals:
    void rowChanged();
    void changed();

private:
    void refresh(bool force = false);

    QPointer<CartController> m_cart;
    int m_row = -1;
    bool m_checkout = false;
    std::optional<CartItem> m_line;
    RowModel m_rows;
};

// The cart page: its lines (one row per cart line, keyed by the line), the money rows, the
// app bar's state, the order's instruction, and the ways on. It keeps no cart or offer state of
// its own: everything is read from the registered cart and offers controllers, and lines are
// changed through the cart's operations.
class CartPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY cartChanged)
    Q_PROPERTY(bool offersDot READ offersDot NOTIFY offersChanged)
    Q_PROPERTY(bool showInstructions READ showInstructions NOTIFY storeChanged)
    Q_PROPERTY(QString cookingInstruction READ cookingInstruction WRITE setCookingInstruction NOTIFY
            cartChanged)
    Q_PROPERTY(corvanta::RowModel *lines READ lines CONSTANT)
    Q_PROPERTY(corvanta::RowModel *pricing READ pricing CONSTANT)
public:
    static constexpr const char *kOffersPanel = "qrc:/qt/qml/Corvanta/views/offers/OffersPanel.qml";

    explicit CartPageController(QObject *parent = nullptr);

    bool empty() const;
    bool offersDot() const;
    bool showInstructions() const;
    QString cookingInstruction() const;
    void setCookingInstruction(const QString &text);
    RowModel *lines() { return &m_lines; }
    RowModel *pricing() { return &m_pricing; }

    Q_INVOKABLE void openOffers();
    Q_INVOKABLE void clearCart();
    Q_INVOKABLE void browseMenu();
    Q_INVOKABLE void checkout();

    // The key of a line among the page's rows: the product, its customisations (its
    // instruction aside, which is edited in place) and how many equal lines came before.
    static QString lineKey(const CartItem &line, int occurrence);
    // The money rows of the cart and its applied offers, as rows of the roles "key", "kind",
    // "label", "value" and "struckValue"; none for an empty cart. The cart page and checkout
    // both show these, each in its style.
    static QList<QByteArray> pricingRoles();
    static QList<QVariantList> pricingRows(
        const CartController *cart, const OffersController *offers, CartPricing::Style style);

signals:
    void cartChanged();
    void offersChanged();
    void storeChanged();

private:
    void rebuild();
    // One change of the cart announces itself several times over (its lines, its money, the
    // offers it strips): the page is built again once, after the change, before the next frame.
    void rebuildSoon();
    static QCoro::Task<> offersPanel();

    QPointer<CartController> m_cart;
    QPointer<OffersController> m_offers;
    RowModel m_lines;
    RowModel m_pricing;
    bool m_rebuildPending = false;
};

// The clear-cart confirmation that the cart page and the menu's cart bar open: the cart is
// emptied when the customer confirms.
struct ClearCartFlow
{
    static constexpr const char *kPage
        = "qrc:/qt/qml/Corvanta/views/menu/ClearCartConfirmationScreen.qml";
    static QCoro::Task<> confirmAndClear();
    // The dialog's width on a screen: 85 % below 600, 60 % below 1024, else 32 %; at least 280
    // and at most 90 % of the screen.
    static double dialogWidth(double screenWidth);
};

// What the cart's dialogs look up by name.
class CartVisuals : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CartVisuals)
    QML_SINGLETON
public:
    static CartVisuals *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE static double clearDialogWidth(double screenWidth)
    {
        return ClearCartFlow::dialogWidth(screenWidth);
    }

private:
    CartVisuals() = default;
};

} // namespace corvanta

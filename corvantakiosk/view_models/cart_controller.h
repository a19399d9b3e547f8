#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/product.h"
#include "corvantakiosk/services/cart_money.h"
#include "corvantakiosk/view_models/service_choice.h"
#include "platform/registry/service_registry.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace corvanta {

// The discount of one applied offer, held by the cart (at most one per offer id).
struct OfferDiscount
{
    qint64 offerId = 0;
    double amount = 0.0;
    QString offerName;

    friend bool operator==(const OfferDiscount &, const OfferDiscount &) = default;
};

// The customer's cart for the one order in progress: the ordered cart lines, the order's
// cooking instruction, the packaging charge and the discounts of the applied offers. The cart
// persists in the preferences ("cart_data") so that it survives a restart.
//
// Changes and their signals:
// - itemsChanged: the list of lines changed (a line added or removed, the list replaced or
//   refreshed). Its watchers save the cart, recompute the packaging charge and (the offers
//   controller's) run the cart analysis 500 ms later.
// - quantitiesChanged: only a line's quantity changed (a reward line's quantity set or
//   raised); none of the list's watchers run, the cart is saved at its next list change.
// - cartChanged: anything the cart's screens show changed (lines, quantities, totals,
//   discounts, packaging, instruction, catalogue taxes).
// Every add, removal and re-weighing then "finishes the change": offer lines and offer state
// are stripped, the offers controller's analysis is asked for 300 ms later, the cart is saved
// and cartChanged is emitted.
//
// The money of the cart (one set of totals that the cart page, checkout and the order body all
// read, so what is shown is what is charged):
//   totalAmount          goods: sum over the lines of unit price × quantity
//   exclusiveTaxTotal    tax added on top (lines whose tax type is "exclusive")
//   totalTax             all tax, inclusive and exclusive
//   grandTotal (G)       totalAmount + exclusiveTaxTotal
//   subtotal             G − totalTax: the amount before any tax
//   packagingCharge      packaging of the order for its service
//   discountAmount       0: the cart has no discount of its own
//   totalOfferDiscount   the discounts of the applied offers (O); it follows the offers
//                        controller's applied offers, whose totalDiscount equals it
//   payableTotal (T)     max(0, packagingCharge + G − discountAmount − O)
//   roundedPayableTotal (R)  T rounded by the app settings' rounding method
//   roundOff             R − T
// Amounts are not rounded except R; screens show them with two decimals.
//
// Tax: each line is taxed by its product in the menu's catalogue when the catalogue holds it,
// else by the tax type and group the line kept when it was added (CartItem::taxType/taxGroup).
// The catalogue comes through a reader set with setCatalogueReader (the menu's products);
// notifyCatalogueChanged tells the cart's screens that the catalogue changed.
class CartController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int lineCount READ lineCount NOTIFY cartChanged)
    Q_PROPERTY(int totalQuantity READ totalQuantity NOTIFY cartChanged)
    Q_PROPERTY(double totalAmount READ totalAmount NOTIFY cartChanged)
    Q_PROPERTY(double totalTax READ totalTax NOTIFY cartChanged)
    Q_PROPERTY(QString formattedTotalTax READ formattedTotalTax NOTIFY cartChanged)
    Q_PROPERTY(double exclusiveTaxTotal READ exclusiveTaxTotal NOTIFY cartChanged)
    Q_PROPERTY(QVariantList taxBreakdown READ taxBreakdownForQml NOTIFY cartChanged)
    Q_PROPERTY(double subtotal READ subtotal NOTIFY cartChanged)
    Q_PROPERTY(double grandTotal READ grandTotal NOTIFY cartChanged)
    Q_PROPERTY(double discountAmount READ discountAmount NOTIFY cartChanged)
    Q_PROPERTY(double totalOfferDiscount READ totalOfferDiscount NOTIFY cartChanged)
    Q_PROPERTY(double packagingCharge READ packagingCharge NOTIFY cartChanged)
    Q_PROPERTY(double payableTotal READ payableTotal NOTIFY cartChanged)
    Q_PROPERTY(double roundedPayableTotal READ roundedPayableTotal NOTIFY cartChanged)
    Q_PROPERTY(double roundOff READ roundOff NOTIFY cartChanged)
    Q_PROPERTY(QString cookingInstruction READ cookingInstruction WRITE setCookingInstruction NOTIFY
            cartChanged)
public:
    using Json = core::json::Json;
    static constexpr const char *kCartDataKey = "cart_data";

    struct Durations
    {
        // From a change of the lines to the offers controller's analysis.
        std::chrono::milliseconds analysisDelay {300};
    };

    // The menu's current products, or none when no menu is there.
    using CatalogueReader = std::function<std::optional<QList<Product>>()>;

    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit CartController(QObject *parent);
    CartController(QObject *parent, Durations durations);

    // QML's singleton: the registered instance.
    static CartController *create(QQmlEngine *, QJSEngine *);

    // Starts loading the saved cart and installs the watchers of the list (save, packaging).
    void onInit() override;

    // ---- Lines ------------------------------------------------------------------------
    const QList<CartItem> &items() const { return m_items; }
    // Replaces the whole list (a change of the list: the watchers run).
    void setItems(QList<CartItem> items);
    int lineCount() const { return int(m_items.size()); }
    Q_INVOKABLE int getItemQuantity(const QString &itemId) const;
    int totalQuantity() const;

    // Adds one of a product (refused with a notice when choice-priced, not offered for the
    // order type, or out of stock); a weight above 0 for a product sold by weight or volume
    // adds a weighed line of its own. With a fixed weight variant (a map of the product's
    // "variant_weights") the weighed line is that variant at its own price, keeping its weight
    // and variation id whatever the product's unit type name.
    void addToCart(const Product &product, std::optional<double> weight = std::nullopt,
        const std::optional<Json> &variant = std::nullopt);
    // Adds one of a customised product at the unit price text; equal customisations merge.
    void addToCartWithCustomizations(
        const Product &product, Json customizations, const QString &unitPrice);
    // Takes one off the line of the id (the plain line first, or the line with equal
    // customisations when given).
    Q_INVOKABLE void removeFromCart(const QString &itemId);
    void removeFromCart(const QString &itemId, const std::optional<Json> &customizations);
    // Removes every line of the id that is plain (no map given) or has equal customisations.
    void removeItemCompletely(const QString &itemId, const std::optional<Json> &customizations);
    // Empties the cart, its offer state and its saved copy, then tells the watchers.
    QCoro::Task<> clearCart();

    // Customisation maps are equal when they hold the same keys and equal values; lists
    // compare as sets of elements ([x, x, y] matches [x, y, y]); nested maps compare by value
    // in any key order; numbers by value (1 equals 1.0).
    static bool _compareCustomizations(const Json &a, const Json &b);
    // An offer line: marked "isRewardItem" true or carrying an "offerName".
    static bool isOfferLine(const CartItem &item);

    bool _isProductAvailableForCurrentOrderType(const Product &product) const;
    bool _isStockSufficientForProduct(const Product &product) const;
    void _clearAllOffersBeforeReanalysis();

    // ---- Persistence ----------------------------------------------------------------------
    QCoro::Task<> loadCartFromStorage();
    QCoro::Task<> saveCartToStorage();
    // Between the two, the saves that changes ask for are put off and made once at the last
    // release (a run of changes made together, such as the lines of one analysis reply); holds
    // nest. Every change is still saved before the run returns.
    void holdSaves();
    void releaseSaves();

    // ---- Money --------------------------------------------------------------------------
    // Every figure of the cart at once (cart_money.h); the getters below read the same.
    CartMoney money() const;
    double totalAmount() const;
    Json cartTaxData() const;
    double totalTax() const;
    double exclusiveTaxTotal() const;
    Json taxBreakdown() const;
    QVariantList taxBreakdownForQml() const;
    QString formattedTotalTax() const;
    double grandTotal() const;
    double subtotal() const;
    double discountAmount() const { return 0.0; }
    double packagingCharge() const { return m_packagingCharge; }
    double payableTotal() const;
    double roundedPayableTotal() const;
    double roundOff() const;
    // Sets the packaging charge for the order type ("dine_in" or "takeaway") from the outlet's
    // packaging settings.
    void recalculatePackagingCharge(const QString &orderTypeLabel);
    // The catalogue product's modifier groups, or an empty list.
    Json modifierGroupsForItem(const QString &itemId) const;

    void setCatalogueReader(CatalogueReader reader);
    void notifyCatalogueChanged();
    bool productsWorkerInstalled() const { return m_productsWorkerInstalled; }
    // The catalogue by product id (a later product of the same id replaces an earlier one).
    const QHash<QString, const Product *> &catalogueLookup() const;

    QString cookingInstruction() const { return m_cookingInstruction; }
    void setCookingInstruction(const QString &text);

    // ---- Weighed lines, reward lines and offer discounts ----------------------------------
    const QList<OfferDiscount> &offerDiscounts() const { return m_offerDiscounts; }
    double totalOfferDiscount() const { return m_totalOfferDiscount; }
    void applyOfferDiscount(qint64 offerId, const QString &offerName, double amount);
    void removeOfferDiscount(qint64 offerId);
    void clearOfferDiscounts();

    void addRewardItemToCart(const Product &product, int quantity, const QString &offerName);
    void removeRewardItem(const QString &itemId, const QString &offerName);
    void incrementRewardItem(const CartItem &line);
    void clearRewardItems();

    void updateCartItemWeight(const CartItem &line, double newWeight);

    // ---- The cart page's line edits ------------------------------------------------------
    // One more of the line (same id, equal customisations): the list is refreshed, so the cart
    // is saved and analysed again by the list's watchers. No stock check.
    void raiseQuantity(const CartItem &line);
    // Sets the line's "instruction" in memory only: the cart is not saved, the list is not
    // refreshed and nothing is analysed; the next save takes it along.
    void setLineInstruction(const CartItem &line, const QString &instruction);
    static bool isWeightVariantFromCustomizations(const Product &product, const Json &map);
    static std::optional<double> getWeightVariantPrice(const Product &product, const Json &map);

    // ---- Neighbours -----------------------------------------------------------------------
    // The service selection whose order type guards adds and prices the packaging, and whose
    // every choice of a service prices it anew. Whichever of the two is made second joins
    // them: the cart finds a registered selection when it is made, a selection finds the
    // registered cart when it starts.
    void followServiceSelection(ServiceChoice *selection);
    QString packagingOrderType() const { return m_packagingOrderType; }
    // Changes whose analysis is still waiting for its delay to pass.
    int analysesScheduled() const { return m_analysesScheduled; }

signals:
    void itemsChanged();
    void quantitiesChanged();
    void cartChanged();
    // To the offers controller: a change of the lines wants the cart analysed again (300 ms
    // after the change).
    void analysisWanted();
    // To the offers controller: the cart's offer lines and discounts were stripped (or the
    // cart cleared), so every offer effect goes.
    void offersStripped();

private:
    void _onItemsChanged();
    void _onServiceChosen();
    // Tells the offers controller to strip its offers (a line when none listens).
    void _stripOffers();
    void _listChanged();
    void _finishChange();
    // Saves the cart now, or at the last release while saves are held.
    void _save();
    std::optional<int> _orderTypeCode() const;
    QString _orderTypeName() const;
    int _findLine(const QString &itemId, const Json &customizations) const;
    // The lines for a change: every change of a line or of the list goes through here, so that
    // the money figures kept from the lines are worked out anew at their next read.
    QList<CartItem> &_lines();
    // The goods and tax of the lines (no charges).
    const CartMoney &_figures() const;
    // The figures, telling of a fault in the tax at each read.
    const CartMoney &_taxFigures() const;

    Durations m_durations;
    QPointer<ServiceChoice> m_selection;
    CatalogueReader m_catalogue;
    bool m_productsWorkerInstalled = false;
    QList<CartItem> m_items;
    int m_saveHolds = 0;
    bool m_savePending = false;
    int m_analysesScheduled = 0;
    // What the money getters read, kept between reads and never shown stale: the lookup while
    // the catalogue reader gives the very list it was built from (a held copy, so a changed
    // list is always another list), the figures while neither the lines nor the lookup change.
    struct MoneyCache
    {
        bool lookupBuilt = false;
        std::optional<QList<Product>> products;
        QHash<QString, const Product *> lookup;
        std::optional<CartMoney> figures;
    };
    mutable MoneyCache m_money;
    QList<OfferDiscount> m_offerDiscounts;
    double m_totalOfferDiscount = 0.0;
    QString m_cookingInstruction;
    double m_packagingCharge = 0.0;
    QString m_packagingOrderType = QStringLiteral("takeaway");
};

} // namespace corvanta

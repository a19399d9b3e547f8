#pragma once

#include "corvantakiosk/models/product.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(Product)

namespace corvanta {

class CartController;
class ServiceSelectionController;

// What the card hands to the cart and to the sheets of the customisation flow. The menu wires
// the real ones; until then each step prints a diagnostic line and does nothing.
class ProductCardActions
{
public:
    using Json = core::json::Json;
    virtual ~ProductCardActions() = default;
    virtual void addToCart(const Product &product) = 0;
    virtual void addToCartWithCustomizations(
        const Product &product, const Json &customizations, const QString &unitPrice)
        = 0;
    virtual void removeFromCart(const QString &itemId) = 0;
    virtual void openWeightPanel(const Product &product) = 0;
    virtual void openCustomizationSheet(const Product &product) = 0;
    // What the combo sheet hands back: the group selections and the line's unit price (the
    // price for the order type plus each pick's extra price times its quantity).
    struct ComboChoice
    {
        Json groups;
        QString unitPrice;
    };
    // None when the combo sheet was dismissed.
    virtual QCoro::Task<std::optional<ComboChoice>> openComboSheet(const Product &product) = 0;
    virtual void showInventoryError(const QString &productName, const Json &data) = 0;
    // Empties the menu's search query.
    virtual void clearSearch() = 0;

    // The actions in force; replacing them takes effect at the next tap.
    static ProductCardActions &current();
    // The same, kept alive by the holder (for a step that waits).
    static std::shared_ptr<ProductCardActions> shared();
    static void install(std::shared_ptr<ProductCardActions> actions);
};

// One product as the menu's card and the details sheet show it, and the card's add flow. The
// card (or sheet) makes one and gives it the product (a Product in a QVariant) and the
// quantity of that product in the cart.
class ProductCardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant product READ product WRITE setProduct NOTIFY productChanged)
    Q_PROPERTY(int quantity READ quantity WRITE setQuantity NOTIFY quantityChanged)
    Q_PROPERTY(QString productId READ productId NOTIFY productChanged)
    Q_PROPERTY(QString name READ name NOTIFY productChanged)
    Q_PROPERTY(QString description READ description NOTIFY productChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY productChanged)
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY productChanged)
    Q_PROPERTY(bool outOfStock READ outOfStock NOTIFY productChanged)
    Q_PROPERTY(bool choiceUnavailable READ choiceUnavailable NOTIFY productChanged)
    Q_PROPERTY(bool customizable READ customizable NOTIFY productChanged)
    Q_PROPERTY(bool vegetarian READ vegetarian NOTIFY productChanged)
    Q_PROPERTY(int spiceLevel READ spiceLevel NOTIFY productChanged)
    Q_PROPERTY(bool cardVegMark READ cardVegMark NOTIFY productChanged)
    Q_PROPERTY(bool detailsVegMark READ detailsVegMark NOTIFY productChanged)
    Q_PROPERTY(QString priceText READ priceText NOTIFY priceChanged)
    Q_PROPERTY(QString detailsPriceText READ detailsPriceText NOTIFY priceChanged)
    Q_PROPERTY(QStringList sizeChips READ sizeChips NOTIFY productChanged)
    Q_PROPERTY(bool hasSizes READ hasSizes NOTIFY productChanged)
    Q_PROPERTY(QString controls READ controls NOTIFY controlsChanged)
    // A stock check of the product is in flight (further adds wait for it).
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    // The width the grid gives the card, and the card's height for it.
    Q_PROPERTY(qreal cardWidth READ cardWidth WRITE setCardWidth NOTIFY cardWidthChanged)
    Q_PROPERTY(qreal cardHeight READ cardHeight NOTIFY cardHeightChanged)
public:
    static constexpr const char *kDetailsPage
        = "qrc:/qt/qml/Corvanta/views/menu/ProductDetailsSheet.qml";
    static constexpr const char *kRepeatPage
        = "qrc:/qt/qml/Corvanta/views/menu/CustomizationRepeatDialog.qml";

    explicit ProductCardController(QObject *parent = nullptr);

    QVariant product() const { return QVariant::fromValue(m_product); }
    void setProduct(const QVariant &product);
    void setProduct(const Product &product);
    int quantity() const { return m_quantity; }
    void setQuantity(int quantity);

    QString productId() const { return m_product.id; }
    QString name() const { return m_product.name; }
    QString description() const { return m_product.description; }
    QString thumb() const { return m_product.thumb; }
    // `thumb`, else the outlet logo; empty when neither is set.
    QString pictureUrl() const;
    bool outOfStock() const;
    bool choiceUnavailable() const;
    bool customizable() const { return m_product.isCustomizable(); }
    bool vegetarian() const { return m_product.isVegetarian(); }
    int spiceLevel() const { return m_product.spiceLevel; }
    // The card's veg mark: only with a picture and the "veg_non_veg" filter enabled.
    bool cardVegMark() const;
    // The details sheet's veg mark: not in outlets that sell no food.
    bool detailsVegMark() const;
    // Priced for the order type of the service chosen.
    QString priceText() const;
    // Empty when the sizes carry the prices.
    QString detailsPriceText() const;
    QStringList sizeChips() const;
    bool hasSizes() const { return !m_product.itemAttributes.isEmpty(); }
    // "unavailable", "add" or "stepper".
    QString controls() const;
    bool checking() const;

    qreal cardWidth() const { return m_cardWidth; }
    void setCardWidth(qreal width);
    qreal cardHeight() const;
    // "Add to Cart" and the plus button.
    Q_INVOKABLE void add();
    // The minus button: one unit of the product out of the cart.
    Q_INVOKABLE void remove();
    // A tap on the card's body: the details sheet, unless out of stock.
    Q_INVOKABLE void openDetails();
    // A picture that did not load: a diagnostic line with the product, address and error.
    Q_INVOKABLE void reportPictureError(const QString &url, const QString &error) const;

signals:
    void productChanged();
    void quantityChanged();
    void priceChanged();
    void controlsChanged();
    void cardWidthChanged();
    void cardHeightChanged();
    void checkingChanged();

private:
    int orderType() const;
    QCoro::Task<> runRepeatDialog(qsizetype line);
    QCoro::Task<> runComboSheet();
    QCoro::Task<> checkItemWithOffers();
    QCoro::Task<> showDetails();

    QPointer<CartController> m_cart;
    QPointer<ServiceSelectionController> m_selection;
    Product m_product;
    int m_quantity = 0;
    qreal m_cardWidth = 0;
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace corvanta

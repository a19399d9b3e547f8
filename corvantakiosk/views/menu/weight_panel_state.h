#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/views/menu/sheet_row_model.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace corvanta {

class SheetCart;

// The state of one open weighed-product panel: the chosen fixed weight variant (its weight and
// price), the tiles, the texts the panel shows and its two add buttons.
class WeightPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the opener with its product")
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString pictureUrl READ pictureUrl CONSTANT)
    Q_PROPERTY(QString unitTypeName READ unitTypeName CONSTANT)
    Q_PROPERTY(QString unitText READ _getUnitText CONSTANT)
    Q_PROPERTY(QString unitPriceText READ unitPriceText CONSTANT)
    Q_PROPERTY(QString unitPrice READ unitPrice CONSTANT)
    Q_PROPERTY(bool counterOnly READ counterOnly CONSTANT)
    Q_PROPERTY(QString weightText READ weightText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *tiles READ tileModel CONSTANT)
public:
    using Json = core::json::Json;

    WeightPanelState(Product product, std::shared_ptr<SheetCart> cart,
        QString currency = QStringLiteral("₹"), QObject *parent = nullptr);
    ~WeightPanelState() override;

    QString productName() const { return m_product.name; }
    QString pictureUrl() const;
    QString unitTypeName() const { return m_product.unitTypeName; }
    QString _getUnitText() const;
    // "₹120.00 per kg".
    QString unitPriceText() const;
    // The price of one unit alone: "₹120.00".
    QString unitPrice() const;
    bool counterOnly() const { return m_variants.empty(); }
    QString weightText() const;
    QString totalText() const;
    QString buttonText() const;
    bool busy() const { return m_busy; }
    SheetRowModel *tiles() { return &m_tiles; }
    QAbstractListModel *tileModel() { return &m_tiles; }
    double selectedWeight() const { return m_selectedWeight; }
    double selectedPrice() const { return m_selectedPrice; }

    Q_INVOKABLE void tap(int tile);
    // "Finish": adds without a stock check.
    Q_INVOKABLE void finish();
    // The footer button: the stock check, then the add.
    Q_INVOKABLE void addToCart();
    QCoro::Task<> _checkWeightItemWithOffers();

signals:
    void changed();
    // A line went to the cart: the panel closes.
    void finished();

private:
    void rebuild();
    void addNow();

    Product m_product;
    std::shared_ptr<SheetCart> m_cart;
    QString m_currency;
    Json m_variants = Json::array();
    std::optional<int> m_chosen; // the tile tapped last
    double m_selectedWeight = 0;
    double m_selectedPrice = 0;
    bool m_busy = false;
    SheetRowModel m_tiles;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace corvanta

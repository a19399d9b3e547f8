#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/views/menu/sheet_row_model.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvanta {

class ServiceSelectionController;
class SheetCart;

// The state of one open customisation sheet: the choices (variation attributes, box weight,
// modifier-group options and loose extras, add-ons, the half-and-half pair), the running unit
// price, the rows the sheet draws and its add step. The opener makes one per opening and gives
// the sheet's page to it; every price the page shows is computed here.
class CustomizationSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the opener with its product")
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(int spiceLevel READ spiceLevel CONSTANT)
    Q_PROPERTY(double totalPrice READ totalPrice NOTIFY changed)
    Q_PROPERTY(QString unmetMessage READ unmetMessage NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QAbstractListModel *rows READ rowModel CONSTANT)
public:
    using Json = core::json::Json;
    // The menu's products in the order half-and-half candidates are looked for: all products,
    // the filtered products, the search results. Empty when the menu is not there.
    using CandidateSource = std::function<QList<Product>()>;

    struct Context
    {
        QPointer<ServiceSelectionController> selection; // null: prices at the flat price
        CandidateSource candidates;
        std::shared_ptr<SheetCart> cart;
        QString halfHalfRule = QStringLiteral("highest"); // or "average"
        QString currency = QStringLiteral("₹");
    };

    // The context of the running kiosk: the registered service selection and cart, the
    // store's half-and-half rule and currency; candidates from the installed source.
    static Context runningContext();
    static void installCandidateSource(CandidateSource source);

    CustomizationSheetState(Product product, Context context, QObject *parent = nullptr);
    ~CustomizationSheetState() override;

    const Product &product() const { return m_product; }
    QString productName() const { return m_product.name; }
    int spiceLevel() const { return m_product.spiceLevel; }
    double totalPrice() const { return m_totalPrice; }
    bool choicePriced() const { return m_choicePriced; }
    bool halfHalfMode() const { return m_halfHalfMode; }
    const std::optional<Product> &secondHalf() const { return m_secondHalf; }
    const std::optional<QString> &primaryChoice() const { return m_primaryChoice; }
    const Json &selections() const { return m_selections; }
    const QStringList &extras() const { return m_extras; }
    const Json &addons() const { return m_addons; }
    SheetRowModel *rows() { return &m_rows; }
    QAbstractListModel *rowModel() { return &m_rows; }
    bool busy() const { return m_busy; }

    QString unmetMessage() const { return _firstUnmetChoiceMessage().value_or(QString()); }
    QString buttonText() const;
    bool canAdd() const { return !_firstUnmetChoiceMessage().has_value(); }

    // The taps of the page, by row.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void clear(int row);
    Q_INVOKABLE void setHalfHalfMode(bool on);
    // The add button: the missing choices, else the stock check and the add.
    Q_INVOKABLE void addToCart();
    // The same, awaitable.
    QCoro::Task<> _addToCart();

    void updateTotalPrice();
    std::optional<QString> _firstUnmetChoiceMessage() const;
    QList<Product> _halfCandidates() const;
    std::optional<double> _halfBasePrice(
        const Product &candidate, const std::optional<QString> &primary) const;
    double _halfPairPrice(double first, double second) const;
    // The missing choices in the order the add lists them.
    QStringList missingChoices() const;
    Json buildCustomizationMap() const;
    std::optional<qint64> _getVariantIdFromCustomizations(const Json &map) const;
    static QString _normalizeAttributeName(const QString &type);
    static QString _getVariationType(const Json &options);
    static bool _isPrimaryAttribute(const QString &type);
    static bool _isMultiSelectType(const QString &type);
    QString priceLabel(const Json &price, const Json *onlinePrice, bool modifierRow) const;

    double _effectiveBaseFor(const Product &product) const;

signals:
    void changed();
    void busyChanged();
    // The configured product went to the cart: the page closes.
    void finished();

private:
    struct Group; // a modifier group as the sheet reads it
    std::vector<Group> modifierGroupsOf() const;
    void _initializeSelections();
    // The rows, one builder per section in the sheet's order.
    void rebuild();
    void _boxWeightRows(SheetRowBuilder &rows);
    void _attributeRows(SheetRowBuilder &rows);
    void _halfHalfRows(SheetRowBuilder &rows);
    void _modifierGroupRows(SheetRowBuilder &rows);
    void _looseExtraRows(SheetRowBuilder &rows);
    void _addonRows(SheetRowBuilder &rows);
    // "* Required - " and how many of a group's options are chosen.
    static QString _groupRule(const Group &group);
    QCoro::Task<> _checkCustomizedItemWithOffers(Json map);
    void addNow(const Json &map);
    void changeAndRecompute(const std::function<void()> &change);

    Product m_product;
    Context m_context;
    Json m_selections = Json::object();
    QStringList m_extras;
    Json m_addons = Json::array();
    double m_totalPrice = 0.0;
    bool m_choicePriced = false;
    bool m_halfHalfMode = false;
    std::optional<Product> m_secondHalf;
    std::optional<QString> m_primaryChoice;
    QList<Product> m_candidatePool; // same category, allowing half-and-half, each once
    SheetRowModel m_rows;
    std::vector<std::function<void()>> m_taps;
    std::vector<std::function<void()>> m_clears;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace corvanta

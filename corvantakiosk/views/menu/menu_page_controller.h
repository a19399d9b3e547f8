#pragma once

#include "corvantakiosk/models/product.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace corvanta {

class MenuViewModel;

// Which filters the outlet and its catalogue offer, and their values.
struct FilterOffer
{
    bool veg = false;
    QStringList genders; // lower case, as they occur
    bool nature = false;
    QStringList ageGroups; // lower case, first appearance order, no "all"
    QStringList brands; // as stored, by code units
    QStringList colors; // as stored, by code units

    // Nothing offered: the filters control takes no room.
    bool empty() const;
    // The three gender chips offered ("male", "female", "unisex"), in that order.
    QStringList genderChips() const;

    // Worked out from the whole catalogue and the store's filter switches.
    static FilterOffer of(const QList<Product> &products);
};

// What the menu page decides beyond the menu view model: what the product grid area shows and
// its empty message, the filters offered and counted, the sizes of the grid and of the category
// parts for a width, the two dialogs it opens and the start-over. The page makes one and gives it
// `MenuLocator.menu`.
class MenuPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::MenuViewModel *menu READ menu WRITE setMenu NOTIFY menuChanged)
    // "loading", "error", "grid" or "empty", tested in that order.
    Q_PROPERTY(QString gridState READ gridState NOTIFY gridChanged)
    // The small corner spinner: products shown while more are loading.
    Q_PROPERTY(bool cornerSpinner READ cornerSpinner NOTIFY gridChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY gridChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY gridChanged)
    Q_PROPERTY(bool filtersOffered READ filtersOffered NOTIFY offerChanged)
    Q_PROPERTY(bool vegOffered READ vegOffered NOTIFY offerChanged)
    Q_PROPERTY(QStringList genderChips READ genderChips NOTIFY offerChanged)
    Q_PROPERTY(bool natureOffered READ natureOffered NOTIFY offerChanged)
    Q_PROPERTY(QStringList ageGroups READ ageGroups NOTIFY offerChanged)
    Q_PROPERTY(QStringList brands READ brands NOTIFY offerChanged)
    Q_PROPERTY(QStringList colors READ colors NOTIFY offerChanged)
    Q_PROPERTY(bool brandSearchShown READ brandSearchShown NOTIFY offerChanged)
    Q_PROPERTY(int activeFilterCount READ activeFilterCount NOTIFY filtersChanged)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY filtersChanged)
public:
    static constexpr const char *kAllCategoriesPage
        = "qrc:/qt/qml/Corvanta/views/menu/AllCategoriesDialog.qml";
    static constexpr const char *kFiltersPage
        = "qrc:/qt/qml/Corvanta/views/menu/ProductFiltersSheet.qml";
    static constexpr int kBrandSearchAbove = 6;

    explicit MenuPageController(QObject *parent = nullptr);

    MenuViewModel *menu() const { return m_menu; }
    void setMenu(MenuViewModel *menu);

    QString gridState() const;
    bool cornerSpinner() const;
    QString errorText() const;
    QString emptyMessage() const;
    // The grid's empty message for a search query and the two veg filters.
    static QString emptyMessageFor(const QString &query, bool vegOnly, bool nonVegOnly);

    bool filtersOffered() const { return !m_offer.empty(); }
    bool vegOffered() const { return m_offer.veg; }
    QStringList genderChips() const { return m_offer.genderChips(); }
    bool natureOffered() const { return m_offer.nature; }
    QStringList ageGroups() const { return m_offer.ageGroups; }
    QStringList brands() const { return m_offer.brands; }
    QStringList colors() const { return m_offer.colors; }
    bool brandSearchShown() const { return m_offer.brands.size() > kBrandSearchAbove; }
    int activeFilterCount() const;
    QString filterLabel() const;

    // The brands whose lower-cased text holds the lower-cased search text.
    Q_INVOKABLE QStringList brandsMatching(const QString &search) const;
    // "adult" -> "Adult".
    Q_INVOKABLE static QString ageGroupLabel(const QString &value);
    // The colour of a filter chip by its section ("veg", "gender", "nature", "age", "brand",
    // "color") and value.
    Q_INVOKABLE static QColor chipColor(const QString &section, const QString &value);
    // Every filter back off; the sheet stays open.
    Q_INVOKABLE void clearAllFilters();

    // {"columns", "gap"} of the product grid for the width it has.
    Q_INVOKABLE static QVariantMap gridLayout(qreal width);
    // The vertical category list's sizes for its width: "tile", "font", "padding", "gap",
    // "spacing", "radius", "margin", "minHeight"; the font never under `smallestText`.
    Q_INVOKABLE static QVariantMap listSizes(qreal width, qreal smallestText);
    // The category strip's sizes for its width: "image", "font", "radius", "after", "margin";
    // the font never under `smallestText`.
    Q_INVOKABLE static QVariantMap stripSizes(qreal width, qreal smallestText);

    // The all-categories dialog; the category chosen in it is selected.
    Q_INVOKABLE void openAllCategories();
    // The filter sheet.
    Q_INVOKABLE void openFilters();
    // Abandons the order, then shows "/home" alone.
    Q_INVOKABLE void startOver();

signals:
    void menuChanged();
    void gridChanged();
    void offerChanged();
    void filtersChanged();

private:
    void recomputeOffer();
    QCoro::Task<> runAllCategories(QUrl page, QVariantMap properties);
    static QCoro::Task<> runFilters(QUrl page, QVariantMap properties);
    QCoro::Task<> runStartOver();

    QPointer<MenuViewModel> m_menu;
    FilterOffer m_offer;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace corvanta

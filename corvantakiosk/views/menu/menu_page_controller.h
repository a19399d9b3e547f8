#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/views/menu/filter_chips.h"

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

#include <array>
#include <iterator>
#include <vector>

namespace corvanta {

class MenuViewModel;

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
    // The chips of each section of the filter sheet.
    Q_PROPERTY(corvanta::FilterChipModel *vegChipModel READ vegChipModel CONSTANT)
    Q_PROPERTY(corvanta::FilterChipModel *genderChipModel READ genderChipModel CONSTANT)
    Q_PROPERTY(corvanta::FilterChipModel *natureChipModel READ natureChipModel CONSTANT)
    Q_PROPERTY(corvanta::FilterChipModel *ageChipModel READ ageChipModel CONSTANT)
    Q_PROPERTY(corvanta::FilterChipModel *brandChipModel READ brandChipModel CONSTANT)
    Q_PROPERTY(corvanta::FilterChipModel *colorChipModel READ colorChipModel CONSTANT)
    // The text that narrows the brand chips.
    Q_PROPERTY(QString brandSearch READ brandSearch WRITE setBrandSearch NOTIFY brandSearchChanged)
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

    FilterChipModel *vegChipModel() { return &m_chips[0]; }
    FilterChipModel *genderChipModel() { return &m_chips[1]; }
    FilterChipModel *natureChipModel() { return &m_chips[2]; }
    FilterChipModel *ageChipModel() { return &m_chips[3]; }
    FilterChipModel *brandChipModel() { return &m_chips[4]; }
    FilterChipModel *colorChipModel() { return &m_chips[5]; }
    // The chip model of a section ("veg", "gender", "nature", "age", "brand", "color"); null for
    // any other.
    FilterChipModel *chipModel(const QString &section);
    QString brandSearch() const { return m_brandSearch; }
    void setBrandSearch(const QString &text);

    // The tap on a chip: "all" of "veg" turns both veg filters off, "veg" and "nonveg" turn
    // theirs on or off, any other toggles the value in its section.
    Q_INVOKABLE void toggleChip(const QString &section, const QString &value);
    // Every filter back off; the sheet stays open.
    Q_INVOKABLE void clearAllFilters();

    // {"columns", "gap"} of the product grid for the width it has.
    Q_INVOKABLE static QVariantMap gridLayout(qreal width);
    // The vertical category list's sizes for its width: "tile", "font", "padding", "gap",
    // "spacing", "radius", "margin", "minHeight".
    Q_INVOKABLE static QVariantMap listSizes(qreal width);
    // The category strip's sizes for its width: "image", "font", "radius", "after", "margin".
    Q_INVOKABLE static QVariantMap stripSizes(qreal width);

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
    void brandSearchChanged();

private:
    void recomputeOffer();
    void rebuildChips();
    QCoro::Task<> runAllCategories(QUrl page, QVariantMap properties);
    static QCoro::Task<> runFilters(QUrl page, QVariantMap properties);
    QCoro::Task<> runStartOver();

    QPointer<MenuViewModel> m_menu;
    FilterOffer m_offer;
    QString m_brandSearch;
    // In the order of filter_chips::kSections.
    std::array<FilterChipModel, std::size(filter_chips::kSections)> m_chips;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<QCoro::Task<>> m_tasks;
};

} // namespace corvanta

#pragma once

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/outlet_menu_window.h"
#include "corvantakiosk/models/product.h"
#include "corvantakiosk/models/sub_category_info.h"
#include "corvantakiosk/services/special_groups_service.h"
#include "corvantakiosk/view_models/menu_catalogue.h"
#include "corvantakiosk/view_models/menu_filters.h"
#include "corvantakiosk/view_models/menu_list_models.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class DatabaseService;

namespace corvanta {

class ApiService;
class CartController;
class NetworkConnectivityService;
class SyncService;

// The catalogue controller behind the menu page: the categories and products (read from the
// local store first, so the menu shows at once and offline, and from the server when its last
// answer is older than 300 s), the menu window in force, the special groups, the selection,
// search and filters, and the background refresh whose changed menu is switched in only when
// the customer is not in the middle of choosing.
//
// Registered for creation on first use and made again after a removal, so QML never keeps it:
// pages reach the current one as `MenuLocator.menu`. The grid binds to `productModel` (the
// search results while a query is set, else the filtered products), the category list and strip
// to `categoryModel` (special groups, then "All Items" and the categories) and the sub-category
// panel to `subCategoryModel`.
//
// Every product is held once, in the catalogue list (or a special group's list); the filtered
// products and the search results are positions in it, so a search letter or a filter copies
// no record.
class MenuViewModel : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The menu is reached as MenuLocator.menu")
    Q_PROPERTY(corvanta::MenuProductModel *productModel READ productModel CONSTANT)
    Q_PROPERTY(corvanta::MenuEntryModel *categoryModel READ categoryModel CONSTANT)
    Q_PROPERTY(corvanta::MenuEntryModel *subCategoryModel READ subCategoryModel CONSTANT)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId WRITE selectCategory NOTIFY
            selectedCategoryIdChanged)
    Q_PROPERTY(QString selectedSubCategoryId READ selectedSubCategoryId NOTIFY
            selectedSubCategoryIdChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingCategories READ isLoadingCategories NOTIFY isLoadingCategoriesChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int productCount READ productCount NOTIFY productsChanged)
    Q_PROPERTY(bool vegOnly READ vegOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool nonVegOnly READ nonVegOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool genderMale READ genderMale NOTIFY filtersChanged)
    Q_PROPERTY(bool genderFemale READ genderFemale NOTIFY filtersChanged)
    Q_PROPERTY(bool genderUnisex READ genderUnisex NOTIFY filtersChanged)
    Q_PROPERTY(bool natureProduct READ natureProduct NOTIFY filtersChanged)
    Q_PROPERTY(bool natureService READ natureService NOTIFY filtersChanged)
    Q_PROPERTY(QStringList selectedAgeGroups READ selectedAgeGroups NOTIFY filtersChanged)
    Q_PROPERTY(QStringList selectedBrands READ selectedBrands NOTIFY filtersChanged)
    Q_PROPERTY(QStringList selectedColors READ selectedColors NOTIFY filtersChanged)
public:
    // The timers' periods; tests shorten them.
    struct Durations
    {
        std::chrono::milliseconds pendingCheck {std::chrono::seconds(10)};
        std::chrono::milliseconds backgroundRefresh {std::chrono::seconds(600)};
        std::chrono::milliseconds specialGroupsSync {std::chrono::seconds(900)};
        std::chrono::milliseconds specialGroupsTick {std::chrono::seconds(60)};
    };
    static constexpr qint64 kFreshSeconds = 300;
    static constexpr qint64 kRefreshSpacingSeconds = 120;
    static constexpr const char *kAllItemsId = Category::kAllItemsId;
    static constexpr const char *kSubCategoriesKey = "sub_categories_cache_v1";
    static constexpr const char *kMenusCacheKey = "outlet_menus_eligible_cache";
    // Made with its page ahead of the visit, the server work waits at most this long for the
    // page's first frame once the page is shown.
    static constexpr std::chrono::milliseconds kServerWorkHoldLimit {1000};

    // The parent is required (no default): QML must never make one of its own.
    explicit MenuViewModel(QObject *parent);
    MenuViewModel(QObject *parent, Durations durations);
    ~MenuViewModel() override;

    // Registers the view model for creation on first use, made again after a removal; a
    // registration in force is kept.
    static void registerForFirstUse();

    static void setDefaultDurations(Durations durations);
    // Tests: forget the process-wide load times and windows.
    static void resetProcessStateForTests();

    void onInit() override;
    // Runs once after onInit, from the event loop: filters for the current category.
    void onReady();
    void onClose() override;
    // Back in the foreground (active): a background refresh.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Loading (the data-sync settings page calls these too).
    QCoro::Task<> fetchCategories();
    QCoro::Task<> fetchProducts();
    QCoro::Task<> fetchEligibleOutletMenus();
    Q_INVOKABLE void reloadMenu();

    // Selection, search and filters.
    Q_INVOKABLE void selectCategory(const QString &id);
    Q_INVOKABLE void selectSubCategory(const QString &id);
    Q_INVOKABLE void setSearchQuery(const QString &text);
    Q_INVOKABLE void toggleVegFilter(bool on);
    Q_INVOKABLE void toggleNonVegFilter(bool on);
    Q_INVOKABLE void toggleGenderFilter(const QString &value);
    Q_INVOKABLE void toggleNatureFilter(const QString &value);
    Q_INVOKABLE void toggleAgeGroupFilter(const QString &value);
    Q_INVOKABLE void toggleBrandFilter(const QString &value);
    Q_INVOKABLE void toggleColorFilter(const QString &value);
    // Rebuilds the filtered products (and the search results while a query is set).
    void filterProductsByCategory();
    void searchProducts();
    Q_INVOKABLE static bool isSpecialGroupId(const QString &id);

    // Re-applies the kiosk's category order (the category display controller calls it).
    void refreshCategoryOrder();
    QCoro::Task<> refreshSpecialGroups(bool sync = false);

    // Read by the cart (tax and modifier data), the customisation sheet and the screens.
    const QList<Product> &products() const;
    // The whole catalogue, the filtered products and the search results, in that order: the
    // half-and-half candidates of the customisation sheet. The last two are copies made on
    // demand.
    QList<Product> filteredProducts() const;
    QList<Product> searchResults() const;
    int productCount() const { return int(products().size()); }
    const QList<Category> &categories() const { return m_categories; }
    const QList<Category> &specialGroupCategories() const { return m_specialGroupCategories; }
    QList<Category> displayCategories() const;
    QList<SubCategoryInfo> visibleSubCategories() const;
    const QMap<QString, QList<SubCategoryInfo>> &subCategories() const { return m_subCategories; }
    // The product with this id in the catalogue or a special group; null when none.
    const Product *productById(const QString &id) const;

    MenuProductModel *productModel() { return &m_productModel; }
    MenuEntryModel *categoryModel() { return &m_categoryModel; }
    MenuEntryModel *subCategoryModel() { return &m_subCategoryModel; }
    QString searchQuery() const { return m_searchQuery; }
    QString selectedCategoryId() const { return m_selectedCategoryId; }
    QString selectedSubCategoryId() const { return m_selectedSubCategoryId; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingCategories() const { return m_isLoadingCategories; }
    QString errorMessage() const { return m_errorMessage; }
    const menu_filters::Filters &filters() const { return m_filters; }
    bool vegOnly() const { return m_filters.vegOnly; }
    bool nonVegOnly() const { return m_filters.nonVegOnly; }
    bool genderMale() const { return m_filters.genderMale; }
    bool genderFemale() const { return m_filters.genderFemale; }
    bool genderUnisex() const { return m_filters.genderUnisex; }
    bool natureProduct() const { return m_filters.natureProduct; }
    bool natureService() const { return m_filters.natureService; }
    QStringList selectedAgeGroups() const;
    QStringList selectedBrands() const;
    QStringList selectedColors() const;
    bool isClosed() const { return m_closed; }
    // True while the server work waits for the first frame of the page built ahead.
    bool serverWorkHeld() const { return m_serverWorkHeld; }

    // Menu windows and the deferred switch.
    static const QList<OutletMenuWindow> &eligibleMenus();
    std::optional<OutletMenuWindow> currentWindow() const { return m_currentWindow; }
    bool windowResolved() const { return m_windowResolved; }
    bool hasPendingMenu() const { return m_hasPendingMenu; }
    std::optional<QDateTime> pendingSince() const { return m_pendingSince; }
    std::optional<OutletMenuWindow> _resolveWindowNow() const;
    std::optional<QSet<QString>> _currentAllowedItemIds() const;
    static bool _sameWindow(
        const std::optional<OutletMenuWindow> &a, const std::optional<OutletMenuWindow> &b);
    QCoro::Task<> _applyPendingMenuChanges();
    QCoro::Task<> _backgroundRefreshMenu();
    bool _cartIsEmpty() const;

    // "All Items" first, the server's order, then the kiosk's order.
    QList<Category> _withAllItemsCategory(const QList<Category> &list);
    static QList<Category> _ensureAllItemsCategory(const QList<Category> &list);
    static QString _categoriesSignature(const QList<Category> &list);
    static QString _productsSignature(const QList<Product> &list);

    void _applySpecialGroups(const QList<SpecialGroup> &groups);

signals:
    void productsChanged();
    void categoriesChanged();
    void filteredProductsChanged();
    void searchResultsChanged();
    void searchQueryChanged();
    void selectedCategoryIdChanged();
    void selectedSubCategoryIdChanged();
    void subCategoriesChanged();
    void specialGroupCategoriesChanged();
    void isLoadingChanged();
    void isLoadingCategoriesChanged();
    void errorMessageChanged();
    void filtersChanged();
    void menuSwitched();

public:
    // What the filters read of a product, worked out once per loaded list.
    using ProductFacts = menu_filters::ProductFacts;
    // A list of products with the facts of each, shared with the other holders of the list.
    using Catalogue = MenuCatalogue;
    // The list of products shown (all of it, filtered or not).
    const std::shared_ptr<const Catalogue> &catalogue() const { return m_catalogue; }

private:
    void _setupOfflineMode();
    void _holdServerWorkUntilShown();
    void _releaseServerWork();
    QCoro::Task<> _triggerInitialSync();
    void _initSpecialGroups();
    QCoro::Task<> _initialSpecialGroups();
    QCoro::Task<> _loadSubCategoryCache();
    void _storeSubCategories(const QList<Category> &list);
    void _setCatalogue(std::shared_ptr<const Catalogue> catalogue);
    void _setCategories(QList<Category> categories);
    void _setSelectedCategoryId(const QString &id);
    void _setSelectedSubCategoryId(const QString &id);
    void _setLoading(bool loading);
    void _setLoadingCategories(bool loading);
    void _setErrorMessage(const QString &text);
    void _setCurrentWindow(std::optional<OutletMenuWindow> window);
    void _updateProductModel();
    void _updateCategoryModel();
    void _updateSubCategoryModel();
    // A category list from the back-office, loaded at that time, becomes the shown one.
    void _takeServerCategories(const QList<Category> &received, std::optional<QDateTime> loadedAt);
    void _writeMenusCache(const QList<OutletMenuWindow> &menus);
    void _readMenusCache();
    std::shared_ptr<const Catalogue> _sourceFor(const QString &selection) const;

    Durations m_durations;
    std::shared_ptr<ApiService> m_api;
    DatabaseService *m_database = nullptr;
    QPointer<NetworkConnectivityService> m_connectivity;
    QPointer<SyncService> m_sync;
    QPointer<CartController> m_cart;
    std::unique_ptr<SpecialGroupsService> m_specialGroupsService;

    std::shared_ptr<const Catalogue> m_catalogue;
    QList<Category> m_categories;
    QList<Category> m_baseCategories;
    // The filtered products and search results: positions in m_view's products.
    std::shared_ptr<const Catalogue> m_view;
    QVector<int> m_filteredRows;
    QVector<int> m_searchRows;
    QString m_searchQuery;
    QString m_selectedCategoryId;
    QString m_selectedSubCategoryId;
    QMap<QString, QList<SubCategoryInfo>> m_subCategories;
    bool m_isLoadingCategories = false;
    bool m_isLoading = false;
    QString m_errorMessage;
    menu_filters::Filters m_filters;

    QTimer m_pendingCheckTimer;
    std::optional<OutletMenuWindow> m_currentWindow;
    std::optional<QSet<QString>> m_currentAllowed; // item ids of m_currentWindow
    bool m_windowResolved = false;
    std::optional<QDateTime> m_pendingSince;
    bool m_hasPendingMenu = false;
    std::optional<QList<Category>> m_pendingCategories;
    std::optional<QList<Product>> m_pendingProducts;
    std::optional<QList<OutletMenuWindow>> m_pendingMenus;
    bool m_applyingMenuChange = false;
    bool m_refreshingMenu = false;
    QTimer m_backgroundRefreshTimer;

    QList<Category> m_specialGroupCategories;
    QHash<QString, std::shared_ptr<const Catalogue>> m_specialGroupProducts;
    QTimer m_specialGroupsSyncTimer;
    QTimer m_specialGroupsTickTimer;
    int m_specialGroupsGeneration = 0;

    bool m_closed = false;
    bool m_watching = false;
    bool m_serverWorkHeld = false;
    bool m_initialSyncDue = false;
    bool m_specialGroupsSyncDue = false;
    QMetaObject::Connection m_appState;
    Qt::ApplicationState m_lastAppState = Qt::ApplicationActive;

    MenuProductModel m_productModel;
    MenuEntryModel m_categoryModel;
    MenuEntryModel m_subCategoryModel;
};

} // namespace corvanta

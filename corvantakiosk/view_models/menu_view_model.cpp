#include "corvantakiosk/view_models/menu_view_model.h"

#include "core_package/json/json_cast.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_windows.h"
#include "corvantakiosk/view_models/user_activity_tracker.h"
#include "kioskjson/json_text.h"
#include "platform/clock/clock.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QQuickWindow>

#include <algorithm>
#include <numeric>

namespace corvanta {

namespace {

using Json = core::json::Json;

// Process-wide: shared by every instance, kept for the whole run.
struct ProcessState
{
    std::optional<QDateTime> lastCategoriesApiLoad;
    std::optional<QDateTime> lastProductsApiLoad;
    std::optional<QDateTime> lastBackgroundRefresh;
    QList<OutletMenuWindow> eligibleMenus;
};

ProcessState &process()
{
    static ProcessState state;
    return state;
}

MenuViewModel::Durations &defaultDurations()
{
    static MenuViewModel::Durations durations;
    return durations;
}

QDateTime now()
{
    return platform::Clock::current().now();
}

bool withinSeconds(const std::optional<QDateTime> &since, qint64 seconds)
{
    return since && since->secsTo(now()) <= seconds;
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

template<class Read>
bool flagOrFalse(Read read)
{
    try {
        return read();
    } catch (const std::exception &) {
        return false;
    }
}

MenuEntry entryOf(const Category &category, bool specialGroup)
{
    return MenuEntry {category.id, category.name, category.description, category.cover,
        category.thumb, category.displayOrder, specialGroup};
}

QString textOf(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

MenuViewModel::MenuViewModel(QObject *parent)
    : MenuViewModel(parent, defaultDurations())
{ }

MenuViewModel::MenuViewModel(QObject *parent, Durations durations)
    : QObject(parent)
    , m_durations(durations)
    , m_api(std::make_shared<ApiService>())
    , m_catalogue(MenuCatalogue::none())
    , m_view(m_catalogue)
{
    auto &registry = platform::ServiceRegistry::instance();
    m_database = registry.tryFind<DatabaseService>();
    m_connectivity = registry.tryFind<NetworkConnectivityService>();
    m_sync = registry.tryFind<SyncService>();
    m_cart = registry.tryFind<CartController>();
    m_specialGroupsService = std::make_unique<SpecialGroupsService>(m_database, m_sync.data());
    for (QTimer *timer : {&m_pendingCheckTimer, &m_backgroundRefreshTimer,
             &m_specialGroupsSyncTimer, &m_specialGroupsTickTimer})
        timer->setTimerType(Qt::PreciseTimer);
}

MenuViewModel::~MenuViewModel()
{
    m_closed = true;
}

void MenuViewModel::registerForFirstUse()
{
    auto &registry = platform::ServiceRegistry::instance();
    if (!registry.isRegistered<MenuViewModel>())
        registry.lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
}

void MenuViewModel::setDefaultDurations(Durations durations)
{
    defaultDurations() = durations;
}

void MenuViewModel::resetProcessStateForTests()
{
    process() = ProcessState {};
    CatalogueHolder::resetForTests();
    BackendFetchHooks::forgetFetchedCategories();
    SpecialGroupsService::resetCacheForTests();
}

void MenuViewModel::onInit()
{
    _setupOfflineMode();

    CategoryDisplayController *display = CategoryDisplayController::ensure();
    QPointer<MenuViewModel> self(this);
    display->onOrderChanged = [self] {
        if (self)
            self->refreshCategoryOrder();
    };

    runInBackground(fetchCategories());
    runInBackground(fetchProducts());
    _holdServerWorkUntilShown();
    if (!m_serverWorkHeld) {
        runInBackground(fetchEligibleOutletMenus());
    } else {
        // Until then the products are filtered by the stored windows, as while a load runs.
        try {
            _readMenusCache();
        } catch (const std::exception &error) {
            diag(QStringLiteral("MenuViewModel: menu windows could not be read: ")
                + QString::fromUtf8(error.what()));
        }
    }

    // The watchers of the selection and the search text.
    m_watching = true;

    runInBackground(_loadSubCategoryCache());
    _initSpecialGroups();
    UserActivityTracker::instance().start();

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lastAppState = application->applicationState();
        m_appState = connect(application, &QGuiApplication::applicationStateChanged, this,
            &MenuViewModel::didChangeAppLifecycleState);
    }

    connect(&m_pendingCheckTimer, &QTimer::timeout, this,
        [this] { runInBackground(_applyPendingMenuChanges()); });
    m_pendingCheckTimer.start(m_durations.pendingCheck);
    connect(&m_backgroundRefreshTimer, &QTimer::timeout, this,
        [this] { runInBackground(_backgroundRefreshMenu()); });
    m_backgroundRefreshTimer.start(m_durations.backgroundRefresh);

    QTimer::singleShot(0, this, [this] {
        if (!m_closed)
            onReady();
    });
}

void MenuViewModel::_holdServerWorkUntilShown()
{
    platform::Navigator &navigator = platform::Navigator::instance();
    if (!navigator.buildingAhead())
        return;
    // Built with its page ahead of the visit: what asks the back-office (the initial sync, the
    // menu windows, the special-groups sync) waits for the page's first frame, so that none of
    // it runs while the page comes in.
    m_serverWorkHeld = true;
    connect(
        &navigator, &platform::Navigator::preparedShown, this,
        [this] {
            const platform::Engine *engine = platform::Engine::current();
            QQuickWindow *window = engine ? engine->view() : nullptr;
            if (!window || !window->isVisible()) {
                QTimer::singleShot(0, this, &MenuViewModel::_releaseServerWork);
                return;
            }
            connect(window, &QQuickWindow::frameSwapped, this, &MenuViewModel::_releaseServerWork,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            // A window that draws no frame (hidden, or not exposed) holds nothing back for long.
            QTimer::singleShot(kServerWorkHoldLimit, this, &MenuViewModel::_releaseServerWork);
        },
        Qt::SingleShotConnection);
}

void MenuViewModel::_releaseServerWork()
{
    if (!m_serverWorkHeld || m_closed)
        return;
    m_serverWorkHeld = false;
    if (m_initialSyncDue) {
        m_initialSyncDue = false;
        runInBackground(_triggerInitialSync());
    }
    runInBackground(fetchEligibleOutletMenus());
    if (m_specialGroupsSyncDue) {
        m_specialGroupsSyncDue = false;
        runInBackground(refreshSpecialGroups(true));
    }
}

void MenuViewModel::onReady()
{
    filterProductsByCategory();
}

void MenuViewModel::onClose()
{
    if (m_appState)
        disconnect(m_appState);
    for (QTimer *timer : {&m_pendingCheckTimer, &m_backgroundRefreshTimer,
             &m_specialGroupsSyncTimer, &m_specialGroupsTickTimer})
        timer->stop();
    m_closed = true;
}

void MenuViewModel::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    const bool resumed = state == Qt::ApplicationActive && m_lastAppState != Qt::ApplicationActive;
    m_lastAppState = state;
    if (resumed && !m_closed)
        runInBackground(_backgroundRefreshMenu());
}

void MenuViewModel::reloadMenu()
{
    runInBackground(fetchCategories());
    runInBackground(fetchProducts());
    runInBackground(fetchEligibleOutletMenus());
}

// ---------------------------------------------------------------------------------------------
// Loading

void MenuViewModel::_setupOfflineMode()
{
    if (!m_sync) {
        diag(QStringLiteral("MenuViewModel: no sync service; the local store is only read"));
        return;
    }
    try {
        BackendFetchHooks::installMenuFetchHooks(*m_sync, m_api);
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: could not install the fetch hooks: ")
            + QString::fromUtf8(error.what()));
        return;
    }
    if (platform::Navigator::instance().buildingAhead())
        m_initialSyncDue = true; // started with the page's first frame
    else
        runInBackground(_triggerInitialSync());
}

QCoro::Task<> MenuViewModel::_triggerInitialSync()
{
    QPointer<SyncService> sync = m_sync;
    try {
        if (!sync)
            co_return;
        if (sync->isSyncing()) {
            // A sync under way (the start-up's, a timer's, an earlier view model's) brings the
            // same menu: this one waits for it instead of starting another.
            while (sync && sync->isSyncing())
                co_await qCoro(sync.data(), &SyncService::isSyncingChanged);
            if (!sync)
                co_return;
            co_await StoreInfoManager::refreshBranchSettingsFromStore();
            diag(QStringLiteral("MenuViewModel: joined the sync under way"));
            co_return;
        }
        const std::optional<QDateTime> stored = sync->lastMenuStored();
        if (withinSeconds(stored, kFreshSeconds)) {
            diag(QStringLiteral("MenuViewModel: the stored menu is fresh; no initial sync"));
            co_return;
        }
        const bool synced = co_await sync->syncAll();
        co_await StoreInfoManager::refreshBranchSettingsFromStore();
        diag(synced ? QStringLiteral("MenuViewModel: initial sync done")
                    : QStringLiteral("MenuViewModel: initial sync did not complete"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: initial sync failed: ")
            + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> MenuViewModel::fetchCategories()
{
    QPointer<MenuViewModel> self(this);
    std::exception_ptr failure;
    try {
        if (m_database) {
            const QList<core::Category> rows = co_await m_database->getCategories();
            if (!self || m_closed)
                co_return;
            if (!rows.isEmpty()) {
                QList<Category> stored;
                stored.reserve(rows.size());
                for (const core::Category &row : rows)
                    stored.append(CatalogueRowConversion::toMenuCategory(row));
                _setCategories(_withAllItemsCategory(stored));
                _setSelectedCategoryId(m_categories.first().id);
            }
        }
        bool fresh = withinSeconds(process().lastCategoriesApiLoad, kFreshSeconds)
            && !m_categories.isEmpty();
        const bool connected = m_connectivity && m_connectivity->isConnected();
        if (!fresh && connected) {
            // The list that the menu fetch hooks (the start-up's prefetch, a sync) fetched for
            // this store within the same 300 s is this load's.
            std::optional<QDateTime> fetchedAt;
            if (auto fetched
                = BackendFetchHooks::categoriesFetchedWithin(kFreshSeconds, &fetchedAt);
                fetched && !fetched->isEmpty()) {
                _takeServerCategories(*fetched, fetchedAt);
                fresh = true;
            }
        }
        if (!fresh && connected) {
            _setLoadingCategories(true);
            std::exception_ptr serverFailure;
            QList<Category> received;
            try {
                // The client lives until its answer, also when this view model goes first.
                std::shared_ptr<ApiService> api = m_api;
                received = co_await api->fetchCategories();
            } catch (...) {
                serverFailure = std::current_exception();
            }
            if (!self || m_closed)
                co_return;
            if (!serverFailure) {
                _takeServerCategories(received, now());
            } else if (m_categories.isEmpty()) {
                const QString text = errorText(serverFailure);
                _setErrorMessage(text.contains(QLatin1String("SocketException"))
                        ? tr("Cannot connect to server. Please check your network connection.")
                        : tr("Failed to load categories: %1").arg(text));
                platform::Notices::instance().showNotice(tr("Connection Error"),
                    tr("Using offline mode. Some features may be limited."),
                    platform::Notices::Position::Bottom, 3000);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && m_categories.isEmpty())
        _setErrorMessage(tr("Failed to load categories: %1").arg(errorText(failure)));
    _setLoadingCategories(false);
}

void MenuViewModel::_takeServerCategories(
    const QList<Category> &received, std::optional<QDateTime> loadedAt)
{
    _setCategories(_withAllItemsCategory(received));
    _storeSubCategories(received);
    process().lastCategoriesApiLoad = loadedAt;
    if (!m_categories.isEmpty())
        _setSelectedCategoryId(m_categories.first().id);
    _setErrorMessage(QString());
}

QCoro::Task<> MenuViewModel::fetchProducts()
{
    QPointer<MenuViewModel> self(this);
    std::exception_ptr failure;
    try {
        const bool online = !m_connectivity || m_connectivity->isConnected();
        // The back-office's list that another part of the kiosk (the start-up, the offers, a
        // view model before this one) fetched for this store within the same 300 s is this
        // load's. It would replace the stored menu at once, so the store is not read for it:
        // the kiosk keeps one catalogue in memory, not the stored one beside it.
        std::shared_ptr<const Catalogue> fetched;
        std::optional<QDateTime> fetchedAt;
        if (online) {
            fetched = CatalogueHolder::fetchedWithin(kFreshSeconds, &fetchedAt);
            if (fetched && fetched->products.isEmpty())
                fetched.reset();
        }
        if (m_database && !fetched) {
            // The stored menu in memory, read from the store only when the store has changed
            // since the last read (or was never read in this run).
            std::shared_ptr<const Catalogue> stored = co_await CatalogueHolder::stored(*m_database);
            if (!self || m_closed)
                co_return;
            if (!stored->products.isEmpty())
                _setCatalogue(std::move(stored));
        }
        bool fresh
            = withinSeconds(process().lastProductsApiLoad, kFreshSeconds) && !products().isEmpty();
        if (fetched) {
            _setCatalogue(std::move(fetched));
            process().lastProductsApiLoad = fetchedAt;
            fresh = true;
        }
        if (!fresh && online) {
            _setLoading(true);
            std::exception_ptr serverFailure;
            QList<Product> received;
            try {
                std::shared_ptr<ApiService> api = m_api;
                received = co_await api->fetchProducts();
            } catch (...) {
                serverFailure = std::current_exception();
            }
            if (!self || m_closed)
                co_return;
            if (!serverFailure) {
                _setCatalogue(CatalogueHolder::noteFetched(std::move(received)));
                process().lastProductsApiLoad = now();
            } else if (products().isEmpty()) {
                _setErrorMessage(tr("Failed to load products: %1").arg(errorText(serverFailure)));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && products().isEmpty())
        _setErrorMessage(errorText(failure));
    _setLoading(false);
}

QList<Category> MenuViewModel::_ensureAllItemsCategory(const QList<Category> &list)
{
    if (!list.isEmpty() && list.first().id == QLatin1String(kAllItemsId)) {
        const Category &first = list.first();
        if (!first.name.isEmpty() && !first.name.contains(QLatin1Char('.')))
            return list;
        Category replaced;
        replaced.id = QString::fromLatin1(kAllItemsId);
        replaced.name = tr("All Items");
        replaced.description = first.description;
        replaced.cover = first.cover;
        replaced.thumb = first.thumb;
        replaced.status = first.status;
        replaced.displayOrder = 0;
        QList<Category> result = list;
        result[0] = replaced;
        return result;
    }
    Category all;
    all.id = QString::fromLatin1(kAllItemsId);
    all.name = tr("All Items");
    all.status = QStringLiteral("1");
    all.displayOrder = 0;
    QList<Category> result;
    result.reserve(list.size() + 1);
    result.append(all);
    result.append(list);
    return result;
}

QList<Category> MenuViewModel::_withAllItemsCategory(const QList<Category> &list)
{
    const QList<Category> ensured = _ensureAllItemsCategory(list);
    std::vector<int> positions(ensured.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const Category &ca = ensured.at(a);
        const Category &cb = ensured.at(b);
        const bool allA = ca.id == QLatin1String(kAllItemsId);
        const bool allB = cb.id == QLatin1String(kAllItemsId);
        if (!allA && !allB) {
            if (ca.displayOrder != cb.displayOrder)
                return ca.displayOrder < cb.displayOrder;
            return a < b;
        }
        if (ca.id == cb.id)
            return false;
        return allA;
    });
    QList<Category> sorted;
    sorted.reserve(ensured.size());
    for (int position : positions)
        sorted.append(ensured.at(position));
    m_baseCategories = sorted;
    return CategoryDisplayController::ensure()->applyOrder(
        m_baseCategories, [](const Category &category) { return category.id; });
}

QString MenuViewModel::_categoriesSignature(const QList<Category> &list)
{
    QStringList entries;
    entries.reserve(list.size());
    for (const Category &category : list) {
        entries.append(category.id + QLatin1Char('|') + category.name + QLatin1Char('|')
            + category.thumb + QLatin1Char('|') + QString::number(category.displayOrder));
    }
    return entries.join(QLatin1Char(','));
}

QString MenuViewModel::_productsSignature(const QList<Product> &list)
{
    size_t seed = 0;
    for (const Product &product : list) {
        seed = qHashMulti(seed, product.id, product.name, product.flatPrice, product.status,
            product.isAvailable, product.categoryId.value_or(QString()), product.cover);
        try {
            seed = qHashMulti(seed, textOf(product.variations.get()), textOf(product.addons.get()));
        } catch (const std::exception &) {
            seed = qHashMulti(seed, product.variations.text(), product.addons.text());
        }
    }
    return QString::number(seed);
}

void MenuViewModel::refreshCategoryOrder()
{
    if (m_baseCategories.isEmpty())
        return;
    _setCategories(CategoryDisplayController::ensure()->applyOrder(
        m_baseCategories, [](const Category &category) { return category.id; }));
}

// ---------------------------------------------------------------------------------------------
// Background refresh and the deferred switch

QCoro::Task<> MenuViewModel::_backgroundRefreshMenu()
{
    if (m_closed || m_refreshingMenu || !m_windowResolved)
        co_return;
    if (process().lastBackgroundRefresh
        && process().lastBackgroundRefresh->secsTo(now()) < kRefreshSpacingSeconds)
        co_return;
    if (m_connectivity && !m_connectivity->isConnected())
        co_return;
    QPointer<MenuViewModel> self(this);
    m_refreshingMenu = true;
    try {
        std::shared_ptr<ApiService> api = m_api;
        QList<Category> categories = co_await api->fetchCategories();
        if (!self)
            co_return;
        QList<Product> newProducts = co_await api->fetchProducts();
        if (!self)
            co_return;
        std::optional<QList<OutletMenuWindow>> menus = co_await api->fetchEligibleOutletMenus();
        if (!self)
            co_return;
        process().lastBackgroundRefresh = now();
        if (!m_closed) {
            const bool productsChanged
                = _productsSignature(newProducts) != _productsSignature(products());
            const bool categoriesChanged = _categoriesSignature(_withAllItemsCategory(categories))
                != _categoriesSignature(m_categories);
            const bool windowsChanged
                = menus && menu_windows::listsDiffer(*menus, process().eligibleMenus);
            if (productsChanged || categoriesChanged || windowsChanged) {
                m_pendingProducts = std::move(newProducts);
                m_pendingCategories = std::move(categories);
                if (menus)
                    m_pendingMenus = std::move(menus);
                m_hasPendingMenu = true;
                diag(QStringLiteral("MenuViewModel: a changed menu waits to be shown"));
            }
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: background refresh failed: ")
            + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_refreshingMenu = false;
    co_await _applyPendingMenuChanges();
}

bool MenuViewModel::_cartIsEmpty() const
{
    return !m_cart || m_cart->lineCount() == 0;
}

QCoro::Task<> MenuViewModel::_applyPendingMenuChanges()
{
    if (m_closed || m_applyingMenuChange || !m_windowResolved)
        co_return;
    const std::optional<OutletMenuWindow> window = _resolveWindowNow();
    if (_sameWindow(window, m_currentWindow) && !m_hasPendingMenu) {
        m_pendingSince.reset();
        co_return;
    }
    if (!m_pendingSince)
        m_pendingSince = now();
    if (!MenuSwitchGate::canApplyNow(_cartIsEmpty(), *m_pendingSince))
        co_return;
    m_applyingMenuChange = true;
    try {
        if (m_hasPendingMenu) {
            auto menus = std::exchange(m_pendingMenus, std::nullopt);
            auto newProducts = std::exchange(m_pendingProducts, std::nullopt);
            auto newCategories = std::exchange(m_pendingCategories, std::nullopt);
            m_hasPendingMenu = false;
            if (menus) {
                process().eligibleMenus = *menus;
                _writeMenusCache(*menus);
            }
            if (newProducts) {
                // The filter below shows them; no pass over the unfiltered list first. They are
                // the back-office's latest list, kept for the next view model and the offers.
                m_catalogue = CatalogueHolder::noteFetched(std::move(*newProducts));
                emit productsChanged();
                process().lastProductsApiLoad = now();
            }
            if (newCategories) {
                const QString selected = m_selectedCategoryId;
                _setCategories(_withAllItemsCategory(*newCategories));
                _storeSubCategories(*newCategories);
                process().lastCategoriesApiLoad = now();
                const bool stillThere = std::any_of(m_categories.cbegin(), m_categories.cend(),
                    [&](const Category &category) { return category.id == selected; });
                if (!isSpecialGroupId(selected) && !m_categories.isEmpty() && !stillThere) {
                    // The selection watcher filters below in any case; set it quietly.
                    m_selectedCategoryId = m_categories.first().id;
                    m_selectedSubCategoryId.clear();
                    emit selectedCategoryIdChanged();
                    emit selectedSubCategoryIdChanged();
                }
            }
        }
        _setCurrentWindow(_resolveWindowNow());
        m_pendingSince.reset();
        diag(QStringLiteral("MenuViewModel: menu switched to %1")
                 .arg(m_currentWindow ? m_currentWindow->name : QStringLiteral("the master menu")));
        filterProductsByCategory();
        _updateSubCategoryModel();
        emit menuSwitched();
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: menu switch failed: ")
            + QString::fromUtf8(error.what()));
    }
    m_applyingMenuChange = false;
}

// ---------------------------------------------------------------------------------------------
// Menu windows

const QList<OutletMenuWindow> &MenuViewModel::eligibleMenus()
{
    return process().eligibleMenus;
}

void MenuViewModel::_writeMenusCache(const QList<OutletMenuWindow> &menus)
{
    if (!platform::Preferences::instance().setString(
            QString::fromLatin1(kMenusCacheKey), menu_windows::storedText(menus)))
        diag(QStringLiteral("MenuViewModel: could not write the menu windows"));
}

QCoro::Task<> MenuViewModel::fetchEligibleOutletMenus()
{
    QPointer<MenuViewModel> self(this);
    try {
        _readMenusCache();
        if (!m_connectivity || m_connectivity->isConnected()) {
            std::shared_ptr<ApiService> api = m_api;
            const auto received = co_await api->fetchEligibleOutletMenus();
            if (!self)
                co_return;
            if (received) {
                process().eligibleMenus = *received;
                _writeMenusCache(*received);
            }
        }
        if (m_closed)
            co_return;
        m_hasPendingMenu = false;
        m_pendingCategories.reset();
        m_pendingProducts.reset();
        m_pendingMenus.reset();
        m_pendingSince.reset();
        _setCurrentWindow(_resolveWindowNow());
        m_windowResolved = true;
        filterProductsByCategory();
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: menu windows could not be loaded: ")
            + QString::fromUtf8(error.what()));
    }
    if (self && !m_windowResolved) {
        _setCurrentWindow(_resolveWindowNow());
        m_windowResolved = true;
    }
}

void MenuViewModel::_readMenusCache()
{
    const auto cached
        = platform::Preferences::instance().getString(QString::fromLatin1(kMenusCacheKey));
    if (!cached)
        return;
    try {
        process().eligibleMenus = menu_windows::fromStoredText(*cached);
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: cached menu windows ignored: ")
            + QString::fromUtf8(error.what()));
    }
}

std::optional<OutletMenuWindow> MenuViewModel::_resolveWindowNow() const
{
    const QList<OutletMenuWindow> &menus = process().eligibleMenus;
    if (menus.isEmpty())
        return std::nullopt;
    return menu_windows::windowAt(menus, OutletMenuWindow::_timeOfDay(now()));
}

void MenuViewModel::_setCurrentWindow(std::optional<OutletMenuWindow> window)
{
    m_currentWindow = std::move(window);
    m_currentAllowed.reset();
    if (m_currentWindow)
        m_currentAllowed = menu_windows::allowedIds(*m_currentWindow);
}

std::optional<QSet<QString>> MenuViewModel::_currentAllowedItemIds() const
{
    if (m_windowResolved)
        return m_currentAllowed;
    const auto window = _resolveWindowNow();
    if (!window)
        return std::nullopt;
    return menu_windows::allowedIds(*window);
}

bool MenuViewModel::_sameWindow(
    const std::optional<OutletMenuWindow> &a, const std::optional<OutletMenuWindow> &b)
{
    return menu_windows::sameWindow(a, b);
}

// ---------------------------------------------------------------------------------------------
// Special groups

void MenuViewModel::_initSpecialGroups()
{
    runInBackground(_initialSpecialGroups());
    connect(&m_specialGroupsSyncTimer, &QTimer::timeout, this,
        [this] { runInBackground(refreshSpecialGroups(true)); });
    m_specialGroupsSyncTimer.start(m_durations.specialGroupsSync);
    connect(&m_specialGroupsTickTimer, &QTimer::timeout, this,
        [this] { runInBackground(refreshSpecialGroups(false)); });
    m_specialGroupsTickTimer.start(m_durations.specialGroupsTick);
}

QCoro::Task<> MenuViewModel::_initialSpecialGroups()
{
    QPointer<MenuViewModel> self(this);
    co_await refreshSpecialGroups(false);
    if (!self || m_closed)
        co_return;
    if (m_serverWorkHeld) {
        m_specialGroupsSyncDue = true; // started with the page's first frame
        co_return;
    }
    co_await refreshSpecialGroups(true);
}

bool MenuViewModel::isSpecialGroupId(const QString &id)
{
    return id.startsWith(QLatin1String("sg:"));
}

QCoro::Task<> MenuViewModel::refreshSpecialGroups(bool sync)
{
    QPointer<MenuViewModel> self(this);
    const int generation = ++m_specialGroupsGeneration;
    const qint64 branch = StoreInfoManager::branchId();
    try {
        if (sync) {
            co_await m_specialGroupsService->sync();
            if (!self || m_closed)
                co_return;
            if (m_specialGroupsGeneration != generation) {
                co_await refreshSpecialGroups(false);
                co_return;
            }
        }
        const QList<SpecialGroup> groups = co_await m_specialGroupsService->loadActive();
        if (!self || m_closed || m_specialGroupsGeneration != generation
            || StoreInfoManager::branchId() != branch)
            co_return;
        _applySpecialGroups(groups);
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: special groups refresh failed: ")
            + QString::fromUtf8(error.what()));
    }
}

void MenuViewModel::_applySpecialGroups(const QList<SpecialGroup> &groups)
{
    bool same = groups.size() == m_specialGroupCategories.size();
    for (qsizetype i = 0; same && i < groups.size(); ++i) {
        const SpecialGroup &group = groups.at(i);
        const Category &shown = m_specialGroupCategories.at(i);
        const QString id = QStringLiteral("sg:") + group.id;
        same = shown.id == id && shown.name == group.name && shown.thumb == group.image;
        const auto stored = m_specialGroupProducts.constFind(id);
        same = same && stored != m_specialGroupProducts.constEnd()
            && (*stored)->products.size() == group.products.size();
        for (qsizetype p = 0; same && p < group.products.size(); ++p) {
            const Product &a = (*stored)->products.at(p);
            const Product &b = group.products.at(p);
            same = a.id == b.id && a.name == b.name && a.flatPrice == b.flatPrice
                && a.status == b.status && a.isAvailable == b.isAvailable;
        }
    }
    if (same)
        return;

    QHash<QString, std::shared_ptr<const Catalogue>> productsById;
    QList<Category> entries;
    for (const SpecialGroup &group : groups) {
        Category entry;
        entry.id = QStringLiteral("sg:") + group.id;
        entry.name = group.name;
        entry.description = group.description;
        entry.cover = group.image;
        entry.thumb = group.image;
        entry.status = QStringLiteral("1");
        entry.displayOrder = 0;
        entries.append(entry);
        productsById.insert(entry.id, MenuCatalogue::of(group.products));
    }
    m_specialGroupProducts = std::move(productsById);
    m_specialGroupCategories = std::move(entries);
    emit specialGroupCategoriesChanged();
    _updateCategoryModel();

    if (isSpecialGroupId(m_selectedCategoryId)) {
        if (m_specialGroupProducts.contains(m_selectedCategoryId))
            filterProductsByCategory();
        else
            selectCategory(m_categories.isEmpty() ? QString::fromLatin1(kAllItemsId)
                                                  : m_categories.first().id);
    }
}

// ---------------------------------------------------------------------------------------------
// Selection, search and filters

void MenuViewModel::selectCategory(const QString &id)
{
    _setSelectedCategoryId(id);
}

void MenuViewModel::_setSelectedCategoryId(const QString &id)
{
    if (id == m_selectedCategoryId)
        return;
    m_selectedCategoryId = id;
    emit selectedCategoryIdChanged();
    if (m_watching) {
        if (!m_selectedSubCategoryId.isEmpty()) {
            m_selectedSubCategoryId.clear();
            emit selectedSubCategoryIdChanged();
        }
        filterProductsByCategory();
    }
    _updateSubCategoryModel();
}

void MenuViewModel::selectSubCategory(const QString &id)
{
    _setSelectedSubCategoryId(id == m_selectedSubCategoryId ? QString() : id);
}

void MenuViewModel::_setSelectedSubCategoryId(const QString &id)
{
    if (id == m_selectedSubCategoryId)
        return;
    m_selectedSubCategoryId = id;
    emit selectedSubCategoryIdChanged();
    if (m_watching)
        filterProductsByCategory();
}

void MenuViewModel::setSearchQuery(const QString &text)
{
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    emit searchQueryChanged();
    if (m_watching)
        searchProducts();
    else
        _updateProductModel();
}

void MenuViewModel::toggleVegFilter(bool on)
{
    m_filters.setVegOnly(on);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleNonVegFilter(bool on)
{
    m_filters.setNonVegOnly(on);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleGenderFilter(const QString &value)
{
    m_filters.toggleGender(value);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleNatureFilter(const QString &value)
{
    m_filters.toggleNature(value);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleAgeGroupFilter(const QString &value)
{
    menu_filters::Filters::toggle(m_filters.ageGroups, value);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleBrandFilter(const QString &value)
{
    menu_filters::Filters::toggle(m_filters.brands, value);
    emit filtersChanged();
    filterProductsByCategory();
}

void MenuViewModel::toggleColorFilter(const QString &value)
{
    menu_filters::Filters::toggle(m_filters.colors, value);
    emit filtersChanged();
    filterProductsByCategory();
}

QStringList MenuViewModel::selectedAgeGroups() const
{
    return menu_filters::sorted(m_filters.ageGroups);
}

QStringList MenuViewModel::selectedBrands() const
{
    return menu_filters::sorted(m_filters.brands);
}

QStringList MenuViewModel::selectedColors() const
{
    return menu_filters::sorted(m_filters.colors);
}

std::shared_ptr<const MenuViewModel::Catalogue> MenuViewModel::_sourceFor(
    const QString &selection) const
{
    if (isSpecialGroupId(selection))
        return m_specialGroupProducts.value(selection, MenuCatalogue::none());
    return m_catalogue;
}

void MenuViewModel::filterProductsByCategory()
{
    _setLoading(true);
    try {
        const QString &s = m_selectedCategoryId;
        std::shared_ptr<const Catalogue> source = _sourceFor(s);
        const std::optional<QSet<QString>> allowed = _currentAllowedItemIds();
        menu_filters::Selection selection;
        selection.categoryId = s;
        selection.subCategoryId = m_selectedSubCategoryId;
        selection.allItems = s.isEmpty() || s == QLatin1String(kAllItemsId);
        selection.specialGroup = isSpecialGroupId(s);
        selection.allowedIds = allowed ? &*allowed : nullptr;

        QVector<int> rows;
        rows.reserve(source->products.size());
        for (qsizetype i = 0; i < source->products.size(); ++i) {
            if (menu_filters::listed(
                    source->products.at(i), source->facts[size_t(i)], selection, m_filters))
                rows.append(int(i));
        }
        m_view = std::move(source);
        m_filteredRows = std::move(rows);
        emit filteredProductsChanged();
        if (!m_searchQuery.isEmpty())
            searchProducts();
        else
            _updateProductModel();
    } catch (const std::exception &error) {
        _setErrorMessage(QString::fromUtf8(error.what()));
        m_filteredRows.clear();
        emit filteredProductsChanged();
        _updateProductModel();
    }
    _setLoading(false);
}

void MenuViewModel::searchProducts()
{
    QVector<int> hits;
    if (!m_searchQuery.isEmpty()) {
        const QString q = m_searchQuery.toLower();
        hits.reserve(m_filteredRows.size());
        for (int row : std::as_const(m_filteredRows)) {
            if (menu_filters::found(m_view->facts[size_t(row)], q))
                hits.append(row);
        }
    }
    m_searchRows = std::move(hits);
    emit searchResultsChanged();
    _updateProductModel();
}

void MenuViewModel::_updateProductModel()
{
    m_productModel.setRows(
        m_view->products, m_searchQuery.isEmpty() ? m_filteredRows : m_searchRows);
}

QList<Product> MenuViewModel::filteredProducts() const
{
    QList<Product> list;
    list.reserve(m_filteredRows.size());
    for (int row : m_filteredRows)
        list.append(m_view->products.at(row));
    return list;
}

QList<Product> MenuViewModel::searchResults() const
{
    QList<Product> list;
    list.reserve(m_searchRows.size());
    for (int row : m_searchRows)
        list.append(m_view->products.at(row));
    return list;
}

const QList<Product> &MenuViewModel::products() const
{
    return m_catalogue->products;
}

const Product *MenuViewModel::productById(const QString &id) const
{
    for (const Product &product : m_catalogue->products) {
        if (product.id == id)
            return &product;
    }
    for (const auto &group : m_specialGroupProducts) {
        for (const Product &product : group->products) {
            if (product.id == id)
                return &product;
        }
    }
    return nullptr;
}

QList<Category> MenuViewModel::displayCategories() const
{
    return m_specialGroupCategories + m_categories;
}

QList<SubCategoryInfo> MenuViewModel::visibleSubCategories() const
{
    const QString &s = m_selectedCategoryId;
    if (s.isEmpty() || s == QLatin1String(kAllItemsId) || isSpecialGroupId(s))
        return {};
    const auto entry = m_subCategories.constFind(s);
    if (entry == m_subCategories.constEnd() || entry->isEmpty())
        return {};
    QSet<QString> used;
    for (const Product &product : products()) {
        if (product.categoryId == s && product.itemSubCategoryId)
            used.insert(*product.itemSubCategoryId);
    }
    QList<SubCategoryInfo> visible;
    for (const SubCategoryInfo &info : *entry) {
        if (used.contains(info.id))
            visible.append(info);
    }
    std::stable_sort(visible.begin(), visible.end(),
        [](const SubCategoryInfo &a, const SubCategoryInfo &b) { return a.order < b.order; });
    return visible;
}

// ---------------------------------------------------------------------------------------------
// Sub-category cache

QCoro::Task<> MenuViewModel::_loadSubCategoryCache()
{
    try {
        const auto text
            = platform::Preferences::instance().getString(QString::fromLatin1(kSubCategoriesKey));
        if (!text || text->isEmpty() || !m_subCategories.isEmpty())
            co_return;
        const QByteArray utf8 = text->toUtf8();
        const auto value
            = core::json::readJsonText(std::string_view(utf8.constData(), size_t(utf8.size())));
        if (!value || !value->is_object())
            throw std::runtime_error("the cached sub-categories are no map");
        QMap<QString, QList<SubCategoryInfo>> map;
        for (const auto &[key, list] : value->items()) {
            if (!list.is_array())
                throw std::runtime_error("a cached sub-category list is no list");
            QList<SubCategoryInfo> infos;
            for (const Json &entry : list)
                infos.append(SubCategoryInfo::fromJson(entry));
            map.insert(QString::fromStdString(key), infos);
        }
        m_subCategories = std::move(map);
        emit subCategoriesChanged();
        _updateSubCategoryModel();
    } catch (const std::exception &error) {
        diag(QStringLiteral("MenuViewModel: cached sub-categories ignored: ")
            + QString::fromUtf8(error.what()));
    }
}

void MenuViewModel::_storeSubCategories(const QList<Category> &list)
{
    QMap<QString, QList<SubCategoryInfo>> map;
    Json stored = Json::object();
    for (const Category &category : list) {
        if (category.subCategories.isEmpty())
            continue;
        map.insert(category.id, category.subCategories);
        Json entries = Json::array();
        for (const SubCategoryInfo &info : category.subCategories)
            entries.push_back(info.toJson());
        stored[category.id.toStdString()] = std::move(entries);
    }
    m_subCategories = std::move(map);
    emit subCategoriesChanged();
    _updateSubCategoryModel();
    if (!platform::Preferences::instance().setString(
            QString::fromLatin1(kSubCategoriesKey), QString::fromStdString(stored.dump())))
        diag(QStringLiteral("MenuViewModel: could not write the sub-categories"));
}

// ---------------------------------------------------------------------------------------------
// State setters

void MenuViewModel::_setCatalogue(std::shared_ptr<const Catalogue> catalogue)
{
    m_catalogue = std::move(catalogue);
    emit productsChanged();
    // Every list that replaces the products goes through the filter, so the grid never offers
    // inactive, out-of-window or placeholder products.
    filterProductsByCategory();
    _updateSubCategoryModel();
}

void MenuViewModel::_setCategories(QList<Category> categories)
{
    m_categories = std::move(categories);
    emit categoriesChanged();
    _updateCategoryModel();
}

void MenuViewModel::_updateCategoryModel()
{
    QList<MenuEntry> entries;
    entries.reserve(m_specialGroupCategories.size() + m_categories.size());
    for (const Category &category : m_specialGroupCategories)
        entries.append(entryOf(category, true));
    for (const Category &category : m_categories)
        entries.append(entryOf(category, false));
    m_categoryModel.setEntries(std::move(entries));
}

void MenuViewModel::_updateSubCategoryModel()
{
    QList<MenuEntry> entries;
    for (const SubCategoryInfo &info : visibleSubCategories())
        entries.append(MenuEntry {info.id, info.name, {}, {}, {}, info.order, false});
    m_subCategoryModel.setEntries(std::move(entries));
}

void MenuViewModel::_setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    m_productModel.setLoading(loading);
    emit isLoadingChanged();
}

void MenuViewModel::_setLoadingCategories(bool loading)
{
    if (loading == m_isLoadingCategories)
        return;
    m_isLoadingCategories = loading;
    m_categoryModel.setLoading(loading);
    emit isLoadingCategoriesChanged();
}

void MenuViewModel::_setErrorMessage(const QString &text)
{
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    m_productModel.setError(text);
    m_categoryModel.setError(text);
    emit errorMessageChanged();
}

} // namespace corvanta

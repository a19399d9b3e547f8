#include "corvantakiosk/services/backend_fetch_hooks.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/json/json.h"
#include "platform/async/pool_work.h"
#include "platform/clock/clock.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvanta {

namespace {

using StoreIdentity = StoreInfoManager::StoreIdentity;

// The category list the hooks fetched last, for the store record it was fetched for.
struct FetchedCategories
{
    QList<Category> categories;
    QDateTime at;
    StoreIdentity identity;
};

std::optional<FetchedCategories> &fetchedCategories()
{
    static std::optional<FetchedCategories> fetched;
    return fetched;
}

} // namespace

QCoro::Task<std::optional<BackendFetchHooks::Json>> BackendFetchHooks::fetchBranchSettings(
    ApiService &api)
{
    const qint64 branchId = StoreInfoManager::branchId();
    if (branchId == 0)
        co_return std::nullopt;
    const std::optional<BranchModel> branch = co_await api.fetchBranchById(branchId);
    if (!branch || !branch->posSettings)
        co_return std::nullopt;
    Json result = Json::object();
    result["branch_id"] = branchId;
    result["pos_settings"] = *branch->posSettings;
    co_return result;
}

QCoro::Task<std::optional<BackendFetchHooks::Json>> BackendFetchHooks::fetchSpecialGroups()
{
    const qint64 branchId = StoreInfoManager::branchId();
    if (branchId <= 0)
        co_return std::nullopt;
    const BackendHttp::Query query {{QStringLiteral("branch_id"), QString::number(branchId)},
        {QStringLiteral("all"), QStringLiteral("1")}};
    const QUrl url = BackendHttp::address(
        EnvironmentConfig::apiBaseUrl(), QStringLiteral("/pos/special-groups"), query);
    auto pending = BackendHttp::send("GET", url, AppConfig::API_HEADERS(), std::nullopt,
        BackendHttp::durations().specialGroupsDeadline);
    const BackendReply reply = co_await std::move(pending);
    if (reply.status >= 200 && reply.status <= 299) {
        std::optional<Json> body = core::json::tryParse(reply.utf8());
        // A page that is not the reply (an HTML error page, bytes after the JSON) says nothing
        // about the groups: the stored ones stay.
        if (!body || !body->is_object())
            throw std::runtime_error("the special-groups reply is not a JSON object");
        (*body)["branch_id"] = branchId;
        co_return std::move(*body);
    }
    if (reply.status == 404 || reply.status == 405 || reply.status == 501)
        co_return std::nullopt; // the server does not offer special groups
    throw SpecialGroupsHttpError(reply.status);
}

namespace {

// What the menu hooks of one installation share: the category list that the categories hook
// fetched, which the products hook that follows it in the same sync or prefetch takes for its
// products' tax data instead of asking the server for the same list again.
struct MenuFetchRun
{
    std::optional<ApiService::CategoryList> categories;
};

// Names the rows that the one catalogue conversion makes from these replies: the same product
// pages and category list make the same rows. The leading text changes whenever the conversion
// does, so that rows stored by an earlier conversion are made again.
QByteArray rowsSource(
    const ApiService::ProductList &products, const ApiService::CategoryList &categories)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(QByteArrayView("stored product rows 1\n"));
    hash.addData(products.signature);
    hash.addData(QByteArrayView("\n"));
    hash.addData(categories.signature);
    return hash.result().toHex();
}

using CategoriesById = QHash<QString, Category>;

CategoriesById categoriesById(const QList<Category> &categories)
{
    // A later category with the same id replaces an earlier one.
    CategoriesById byId;
    for (const Category &category : categories)
        byId.insert(category.id, category);
    return byId;
}

QList<core::Product> storedRows(
    const QList<Product> &products, qsizetype begin, qsizetype end, const CategoriesById &byId)
{
    QList<core::Product> rows;
    rows.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        rows.append(CatalogueRowConversion::toStoredProduct(products.at(i), byId));
    return rows;
}

// Below this many products the rows are made at once on the calling thread.
constexpr qsizetype kRowsInOneGo = 512;
constexpr int kRowParts = 8;

// The stored rows of `products`, in their order. A large menu is made into rows in a few
// threads of the pool, each taking one stretch of the list, while the event loop goes on; the
// conversion reads only the records it is given (their lazily decoded values are decoded once,
// safely from any thread). A conversion that raises raises here.
QCoro::Task<QList<core::Product>> storedRows(QList<Product> products, QList<Category> categories)
{
    auto byId = std::make_shared<const CategoriesById>(categoriesById(categories));
    const qsizetype count = products.size();
    if (count < kRowsInOneGo)
        co_return storedRows(products, 0, count, *byId);
    const int parts = std::clamp(QThread::idealThreadCount(), 1, kRowParts);
    // Each stretch comes back in a holder of its own: a list taken from a future's result is
    // shared with the future, and joining shared rows would copy every one of them here.
    using Stretch = std::shared_ptr<QList<core::Product>>;
    std::vector<QFuture<Stretch>> made;
    made.reserve(size_t(parts));
    for (int part = 0; part < parts; ++part) {
        const qsizetype begin = count * part / parts;
        const qsizetype end = count * (part + 1) / parts;
        made.push_back(platform::runOnPool([products, byId, begin, end] {
            return std::make_shared<QList<core::Product>>(storedRows(products, begin, end, *byId));
        }));
    }
    auto joining = platform::resultsInOrder(std::move(made));
    const std::vector<Stretch> stretches = co_await std::move(joining);
    QList<core::Product> rows;
    rows.reserve(count);
    for (const Stretch &stretch : stretches)
        rows.append(std::move(*stretch));
    co_return rows;
}

// The stored rows of a fetched list; its products are read first when the download left them
// unread.
QCoro::Task<QList<core::Product>> storedRowsOf(
    ApiService::ProductList products, QList<Category> categories)
{
    auto reading = products.products();
    QList<Product> list = co_await std::move(reading);
    auto making = storedRows(std::move(list), std::move(categories));
    co_return co_await std::move(making);
}

QCoro::Task<QList<core::Category>> fetchStoredCategories(
    std::shared_ptr<ApiService> api, std::shared_ptr<MenuFetchRun> run)
{
    run->categories.reset(); // a list from an earlier run is not this run's
    ApiService::CategoryList categories = co_await api->fetchCategoryList();
    QList<core::Category> rows;
    rows.reserve(categories.categories.size());
    for (const Category &category : std::as_const(categories.categories))
        rows.append(CatalogueRowConversion::toStoredCategory(category));
    fetchedCategories() = FetchedCategories {
        categories.categories, platform::Clock::current().now(), StoreInfoManager::storeIdentity()};
    run->categories = std::move(categories);
    co_return rows;
}

// The server's menu and the categories for its tax data: those this run has fetched, taken
// once; asked for only when the products are fetched on their own.
QCoro::Task<std::pair<ApiService::ProductList, ApiService::CategoryList>> fetchMenuLists(
    std::shared_ptr<ApiService> api, std::shared_ptr<MenuFetchRun> run)
{
    std::optional<ApiService::CategoryList> fetched = std::exchange(run->categories, std::nullopt);
    ApiService::ProductList products = co_await api->fetchProductList();
    ApiService::CategoryList categories;
    if (fetched) {
        categories = std::move(*fetched);
    } else {
        auto fetching = api->fetchCategoryList();
        categories = co_await std::move(fetching);
    }
    co_return std::pair {std::move(products), std::move(categories)};
}

QCoro::Task<QList<core::Product>> fetchStoredProducts(
    std::shared_ptr<ApiService> api, std::shared_ptr<MenuFetchRun> run)
{
    auto fetching = fetchMenuLists(std::move(api), std::move(run));
    const auto [products, categories] = co_await std::move(fetching);
    auto making = storedRowsOf(products, categories.categories);
    co_return co_await std::move(making);
}

// The rows of a menu being made ahead, named by the replies they are made from.
struct RowsAhead
{
    QByteArray source;
    QFuture<std::shared_ptr<QList<core::Product>>> rows;
};

std::optional<RowsAhead> &rowsAhead()
{
    static std::optional<RowsAhead> ahead;
    return ahead;
}

// The rows made ahead from the replies named `source`, taken; none when other rows (or none)
// are being made, which are let go.
std::optional<QFuture<std::shared_ptr<QList<core::Product>>>> takeRowsAhead(
    const QByteArray &source)
{
    std::optional<RowsAhead> taken = std::exchange(rowsAhead(), std::nullopt);
    if (!taken || taken->source != source)
        return std::nullopt;
    return std::move(taken->rows);
}

QCoro::Task<void> makeRowsInto(
    std::shared_ptr<QPromise<std::shared_ptr<QList<core::Product>>>> promise,
    ApiService::ProductList products, QList<Category> categories)
{
    try {
        auto making = storedRowsOf(std::move(products), std::move(categories));
        QList<core::Product> rows = co_await std::move(making);
        promise->addResult(std::make_shared<QList<core::Product>>(std::move(rows)));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

QCoro::Task<SyncService::ProductRowsFetch> fetchStoredProductRows(
    std::shared_ptr<ApiService> api, std::shared_ptr<MenuFetchRun> run, QByteArray storedSource)
{
    auto fetching = fetchMenuLists(std::move(api), std::move(run));
    const auto [products, categories] = co_await std::move(fetching);
    SyncService::ProductRowsFetch fetched;
    fetched.source = rowsSource(products, categories);
    fetched.count = products.count;
    // The stored rows were made from these very replies: nothing to read, make or write.
    if (storedSource.isEmpty() || storedSource != fetched.source) {
        if (auto ahead = takeRowsAhead(fetched.source)) {
            diag(QStringLiteral("[Sync] The menu's rows were made ahead, as the start went on"));
            const std::shared_ptr<QList<core::Product>> made = co_await *ahead;
            fetched.rows = std::move(*made);
        } else {
            auto making = storedRowsOf(products, categories.categories);
            fetched.rows = co_await std::move(making);
        }
    }
    co_return fetched;
}

} // namespace

std::optional<QList<Category>> BackendFetchHooks::categoriesFetchedWithin(
    qint64 seconds, std::optional<QDateTime> *at)
{
    const std::optional<FetchedCategories> &fetched = fetchedCategories();
    if (!fetched || fetched->identity != StoreInfoManager::storeIdentity()
        || fetched->at.secsTo(platform::Clock::current().now()) > seconds)
        return std::nullopt;
    if (at)
        *at = fetched->at;
    return fetched->categories;
}

void BackendFetchHooks::forgetFetchedCategories()
{
    fetchedCategories().reset();
}

void BackendFetchHooks::makeRowsAhead(
    ApiService::ProductList products, ApiService::CategoryList categories, QByteArray storedSource)
{
    QByteArray source = rowsSource(products, categories);
    if (source == storedSource || (rowsAhead() && rowsAhead()->source == source))
        return;
    auto promise = std::make_shared<QPromise<std::shared_ptr<QList<core::Product>>>>();
    promise->start();
    rowsAhead() = RowsAhead {std::move(source), promise->future()};
    makeRowsInto(promise, std::move(products), std::move(categories.categories));
}

void BackendFetchHooks::forgetRowsAhead()
{
    rowsAhead().reset();
}

void BackendFetchHooks::installMenuFetchHooks(SyncService &sync, std::shared_ptr<ApiService> api)
{
    auto run = std::make_shared<MenuFetchRun>();
    sync.fetchCategoriesFromApi = [api, run] {
        return fetchStoredCategories(api, run);
    };
    sync.fetchProductsFromApi = [api, run] {
        return fetchStoredProducts(api, run);
    };
    sync.fetchProductRowsFromApi = [api, run](QByteArray storedSource) {
        return fetchStoredProductRows(api, run, std::move(storedSource));
    };
}

} // namespace corvanta

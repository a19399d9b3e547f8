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

namespace corvanta {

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
        std::optional<Json> body = core::json::tryParse(reply.text);
        if (!body || !body->is_object()) {
            diag(QStringLiteral("Special groups: the reply is not a JSON object"));
            co_return std::nullopt;
        }
        (*body)["branch_id"] = branchId;
        co_return std::move(*body);
    }
    if (reply.status == 404 || reply.status == 405 || reply.status == 501)
        co_return std::nullopt; // the server does not offer special groups
    throw SpecialGroupsHttpError(reply.status);
}

namespace {

QCoro::Task<QList<core::Category>> fetchStoredCategories(std::shared_ptr<ApiService> api)
{
    const QList<Category> categories = co_await api->fetchCategories();
    QList<core::Category> rows;
    rows.reserve(categories.size());
    for (const Category &category : categories)
        rows.append(CatalogueRowConversion::toStoredCategory(category));
    co_return rows;
}

QCoro::Task<QList<core::Product>> fetchStoredProducts(std::shared_ptr<ApiService> api)
{
    const QList<Product> products = co_await api->fetchProducts();
    const QList<Category> categories = co_await api->fetchCategories();
    // A later category with the same id replaces an earlier one.
    QHash<QString, Category> categoriesById;
    for (const Category &category : categories)
        categoriesById.insert(category.id, category);
    QList<core::Product> rows;
    rows.reserve(products.size());
    for (const Product &product : products)
        rows.append(CatalogueRowConversion::toStoredProduct(product, categoriesById));
    co_return rows;
}

} // namespace

void BackendFetchHooks::installMenuFetchHooks(SyncService &sync, std::shared_ptr<ApiService> api)
{
    sync.fetchCategoriesFromApi = [api] {
        return fetchStoredCategories(api);
    };
    sync.fetchProductsFromApi = [api] {
        return fetchStoredProducts(api);
    };
}

} // namespace corvanta

#include "corvantakiosk/views/splash/splash_row_conversion.h"

#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/sync_service.h"

#include <cmath>

namespace {

qint64 integerOrZero(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double numberOrZero(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<QString> unlessEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<QList<core::Category>> fetchStoredCategories(std::shared_ptr<corvanta::ApiService> api)
{
    auto fetch = api->fetchCategories();
    const QList<Category> categories = co_await fetch;
    QList<core::Category> rows;
    rows.reserve(categories.size());
    for (const Category &category : categories)
        rows.append(SplashRowConversion::toStoredCategory(category));
    co_return rows;
}

QCoro::Task<QList<core::Product>> fetchStoredProducts(std::shared_ptr<corvanta::ApiService> api)
{
    auto fetch = api->fetchProducts();
    const QList<Product> products = co_await fetch;
    QList<core::Product> rows;
    rows.reserve(products.size());
    for (const Product &product : products)
        rows.append(SplashRowConversion::toStoredProduct(product));
    co_return rows;
}

} // namespace

void SplashRowConversion::installMenuFetchHooks(
    corvanta::SyncService &sync, std::shared_ptr<corvanta::ApiService> api)
{
    sync.fetchCategoriesFromApi = [api] {
        return fetchStoredCategories(api);
    };
    sync.fetchProductsFromApi = [api] {
        return fetchStoredProducts(api);
    };
}

core::Category SplashRowConversion::toStoredCategory(const Category &category)
{
    core::Category row;
    row.id = integerOrZero(category.id);
    row.name = category.name;
    row.description = unlessEmpty(category.description);
    row.imageUrl = unlessEmpty(category.cover);
    row.isActive = category.status == QLatin1String("1");
    row.sortOrder = 0;
    return row;
}

core::Product SplashRowConversion::toStoredProduct(const Product &product)
{
    core::Product row;
    row.id = integerOrZero(product.id);
    row.categoryId = integerOrZero(product.categoryId.value_or(QStringLiteral("0")));
    row.name = product.name;
    row.description = product.description;
    row.basePrice = numberOrZero(product.flatPrice);
    row.imageUrl = product.thumb;
    row.isAvailable = product.status == QLatin1String("5") && product.isAvailable;
    row.isVeg = product.itemType == QLatin1String("5");
    row.taxType = product.taxType;
    row.taxGroup = product.taxGroup;
    row.isCombo = product.isCombo;
    if (product.comboGroups.is_array() && !product.comboGroups.empty())
        row.comboGroupsJson = core::json::Json::object({{"data", product.comboGroups}});
    row.extrasJson = product.cacheExtrasJson();
    return row;
}

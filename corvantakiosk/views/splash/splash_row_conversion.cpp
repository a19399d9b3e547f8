/*
 * Turns the menu records of the REST client into the rows of the local store and plugs that
 * conversion into the sync service's two fetch hooks. A hook starts a coroutine that awaits the
 * download and converts record by record, keeping the order. Numbers arrive as text, and
 * unreadable ones become 0 instead of failing the whole menu.
 */
#include "corvantakiosk/views/splash/splash_row_conversion.h"

#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/sync_service.h"

#include <cmath>

namespace {

// " 42 " gives 42, while "", "abc" and "4.5" give 0.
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

// Asks the server through `fetch` and hands back the stored form of each record.
template<typename Record, typename Row>
QCoro::Task<QList<Row>> fetchStoredRows(std::shared_ptr<corvanta::ApiService> api,
    QCoro::Task<QList<Record>> (corvanta::ApiService::*fetch)(), Row (*toRow)(const Record &))
{
    // `api` is a parameter of the coroutine and so lives in its frame, which keeps the client
    // alive until the reply is in.
    auto request = ((*api).*fetch)();
    const QList<Record> records = co_await request;
    QList<Row> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows.append(toRow(record));
    co_return rows;
}

} // namespace

void SplashRowConversion::installMenuFetchHooks(
    corvanta::SyncService &sync, std::shared_ptr<corvanta::ApiService> api)
{
    sync.fetchCategoriesFromApi = [api] {
        return fetchStoredRows(
            api, &corvanta::ApiService::fetchCategories, &SplashRowConversion::toStoredCategory);
    };
    sync.fetchProductsFromApi = [api] {
        return fetchStoredRows(
            api, &corvanta::ApiService::fetchProducts, &SplashRowConversion::toStoredProduct);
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
    // The same for each category, so this field says nothing about their order.
    row.sortOrder = 0;
    return row;
}

core::Product SplashRowConversion::toStoredProduct(const Product &product)
{
    core::Product row;
    row.id = integerOrZero(product.id);
    // A product without a category id gets category 0, as does one whose id is not a whole number.
    row.categoryId = integerOrZero(product.categoryId.value_or(QStringLiteral("0")));
    row.name = product.name;
    row.description = product.description;
    row.basePrice = numberOrZero(product.flatPrice);
    row.imageUrl = product.thumb;
    row.isAvailable = product.status == QLatin1String("5") && product.isAvailable;
    row.isVeg = product.itemType == QLatin1String("5");
    row.taxType = product.taxType;
    row.taxGroup = product.taxGroup.toOptional();
    row.isCombo = product.isCombo;
    // Groups are wrapped as {"data": [...]}; an empty or non-array value leaves the field unset.
    if (product.comboGroups.is_array() && !product.comboGroups.empty())
        row.comboGroupsJson = core::json::Json::object({{"data", product.comboGroups}});
    row.extrasJson = product.cacheExtrasJson();
    return row;
}

/*
 * Reads the active special groups of the current branch from the database and turns their items
 * into products. loadActive reuses the parsed items for as long as the branch and the fetch time
 * stay the same, but picks the active groups anew at each call. sync only passes the refresh on to
 * the sync service; loadActive must be called again to see its result.
 */
#include "corvantakiosk/services/special_groups_service.h"

#include "core_package/services/database_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <QHash>

#include <optional>

namespace corvanta {

namespace {

// The parsed items of the last snapshot read, for the whole process.
struct ParseCache
{
    QHash<QString, QList<Product>> items;
    // Matches no real branch, since loadActive goes on only from 1 upwards; the first load
    // therefore parses.
    qint64 branchId = -1;
    std::optional<core::json::DateTimeValue> fetchedAt;
};

ParseCache &parseCache()
{
    // Shared by all instances and without a lock, so loads must stay on one thread.
    static ParseCache cache;
    return cache;
}

} // namespace

SpecialGroupsService::SpecialGroupsService(DatabaseService *database, SyncService *sync)
    : m_database(database)
    , m_sync(sync)
{ }

// A bad item costs only itself: it is logged and skipped, and the others keep their order.
QList<Product> SpecialGroupsService::_parseItems(const QList<core::json::Json> &items)
{
    QList<Product> products;
    products.reserve(items.size());
    for (const core::json::Json &item : items) {
        try {
            if (!item.is_object())
                throw std::runtime_error("the item is no map");
            products.append(Product::fromJson(item));
        } catch (const std::exception &error) {
            diag(QStringLiteral("Special group item skipped: ") + QString::fromUtf8(error.what()));
        }
    }
    return products;
}

void SpecialGroupsService::resetCacheForTests()
{
    parseCache() = ParseCache {};
}

QCoro::Task<QList<SpecialGroup>> SpecialGroupsService::loadActive()
{
    QList<SpecialGroup> groups;
    try {
        DatabaseService *database = m_database;
        if (!database)
            co_return groups;
        const qint64 branch = StoreInfoManager::branchId();
        if (branch < 1)
            co_return groups;
        const auto snapshot = co_await database->getSpecialGroupsSnapshot(branch);
        if (!snapshot || snapshot->branchId != branch)
            co_return groups;
        // Nothing below waits, so no other load can change the cache between this test and its
        // use.
        ParseCache &cache = parseCache();
        if (cache.branchId != branch || cache.fetchedAt != snapshot->fetchedAt) {
            QHash<QString, QList<Product>> parsed;
            // Inactive groups are parsed too, so that the active set can change without a new
            // fetch.
            for (const core::SpecialGroupRecord &record : snapshot->data)
                parsed.insert(record.id, _parseItems(record.items));
            cache.items = std::move(parsed);
            cache.branchId = branch;
            cache.fetchedAt = snapshot->fetchedAt;
        }
        for (const core::SpecialGroupRecord &record : snapshot->activeGroups()) {
            const QString name = record.name.trimmed();
            const QList<Product> products = cache.items.value(record.id);
            // A group without a name or without a single usable product is left out.
            if (name.isEmpty() || products.isEmpty())
                continue;
            groups.append(SpecialGroup {record.id, name, record.description.value_or(QString()),
                record.image.value_or(QString()), products});
        }
    } catch (const std::exception &error) {
        diag(
            QStringLiteral("Special groups could not be read: ") + QString::fromUtf8(error.what()));
        // After an error the caller gets an empty list, not the groups gathered so far.
        groups.clear();
    }
    co_return groups;
}

QCoro::Task<> SpecialGroupsService::sync()
{
    try {
        // Without a sync service this does nothing and logs nothing.
        if (QPointer<SyncService> service = m_sync)
            co_await service->syncSpecialGroups();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Special groups sync failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace corvanta

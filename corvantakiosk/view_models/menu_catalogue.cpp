#include "corvantakiosk/view_models/menu_catalogue.h"

#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/async/in_parts.h"
#include "platform/async/run_on_pool.h"
#include "platform/clock/clock.h"
#include "platform/registry/service_registry.h"

#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace corvanta {

namespace {

using StoreIdentity = StoreInfoManager::StoreIdentity;

struct Held
{
    std::shared_ptr<const MenuCatalogue> stored;
    quint64 storedStamp = 0;
    std::shared_ptr<const MenuCatalogue> fetched;
    QDateTime fetchedAt;
    StoreIdentity fetchedFor;
    // A read of the stored menu is under way.
    bool preloading = false;
    // Lives for the whole run; made on first use, on the thread of the event loop.
    QTimer *preloadTimer = nullptr;
    // The freshness the waiting read was asked with.
    std::chrono::seconds preloadFreshFor {0};
};

// How long after the back-office's list has gone stale the stored menu is read.
constexpr std::chrono::milliseconds kStaleMargin {1000};

Held &held()
{
    static Held state;
    return state;
}

// Stored rows from `begin` to `end` into `products` and `facts` at the same places; each row
// is let go as soon as it is converted.
void convertRows(QList<core::Product> &rows, Product *products, menu_filters::ProductFacts *facts,
    qsizetype begin, qsizetype end)
{
    for (qsizetype i = begin; i < end; ++i) {
        core::Product row = std::move(rows[i]);
        products[i] = CatalogueRowConversion::toMenuProduct(std::move(row));
        facts[i] = menu_filters::factsOf(products[i]);
    }
}

// The stored rows as the menu shows them. A large menu is converted in up to eight parts of
// 2,500 rows or more at once: each part touches only its own rows, products and facts (the
// texts and maps they share are counted atomically).
std::shared_ptr<const MenuCatalogue> menuOfRows(QList<core::Product> rows)
{
    const qsizetype count = rows.size();
    if (count == 0)
        return MenuCatalogue::none();
    auto catalogue = std::make_shared<MenuCatalogue>();
    catalogue->products.resize(count);
    catalogue->facts.resize(size_t(count));
    rows.detach();
    Product *products = catalogue->products.data();
    menu_filters::ProductFacts *facts = catalogue->facts.data();
    platform::inParts(size_t(count), platform::partsFor(size_t(count), 2500, 8),
        [&rows, products, facts](size_t, size_t begin, size_t end) {
            convertRows(rows, products, facts, qsizetype(begin), qsizetype(end));
        });
    // The rows converted are let go on the pool, not on this thread.
    platform::runOnPool([rows = std::move(rows)]() mutable { rows = {}; });
    return catalogue;
}

} // namespace

std::shared_ptr<const MenuCatalogue> MenuCatalogue::of(QList<Product> products)
{
    if (products.isEmpty())
        return none();
    auto catalogue = std::make_shared<MenuCatalogue>();
    const size_t count = size_t(products.size());
    catalogue->facts.resize(count);
    // A large list is worked through in up to eight parts at once, each on its own products.
    const Product *source = std::as_const(products).constData();
    menu_filters::ProductFacts *facts = catalogue->facts.data();
    platform::inParts(count, platform::partsFor(count, 2500, 8),
        [source, facts](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                facts[i] = menu_filters::factsOf(source[i]);
        });
    catalogue->products = std::move(products);
    return catalogue;
}

const std::shared_ptr<const MenuCatalogue> &MenuCatalogue::none()
{
    static const std::shared_ptr<const MenuCatalogue> empty = std::make_shared<MenuCatalogue>();
    return empty;
}

QCoro::Task<std::shared_ptr<const MenuCatalogue>> CatalogueHolder::stored(DatabaseService &database)
{
    if (auto current = storedIfCurrent(database))
        co_return current;
    QList<core::Product> rows = co_await database.getProducts();
    // The read runs to its end without a turn of the event loop, so no write falls between
    // it and this stamp.
    const quint64 stamp = database.productsStamp();
    auto catalogue = menuOfRows(std::move(rows));
    if (stamp != 0) {
        held().stored = catalogue;
        held().storedStamp = stamp;
    }
    co_return catalogue;
}

std::shared_ptr<const MenuCatalogue> CatalogueHolder::storedIfCurrent(
    const DatabaseService &database)
{
    const Held &state = held();
    if (!state.stored || state.storedStamp == 0 || database.productsStamp() != state.storedStamp)
        return nullptr;
    return state.stored;
}

namespace {

// The read that preloadStored arranged, when its timer runs out.
void readStoredAhead()
{
    Held &now = held();
    if (now.preloading)
        return;
    const std::chrono::seconds freshFor = now.preloadFreshFor;
    std::optional<QDateTime> fetchedAt;
    if (freshFor.count() > 0 && CatalogueHolder::fetchedWithin(freshFor.count(), &fetchedAt)) {
        // A menu page within that time shows the back-office's list in memory, not the
        // stored one: the store is read when that list has gone stale.
        const qint64 age = fetchedAt->msecsTo(platform::Clock::current().now());
        now.preloadTimer->start(int(std::max<qint64>(
            0, std::chrono::milliseconds(freshFor).count() - age + kStaleMargin.count())));
        return;
    }
    now.preloading = true;
    runInBackground([freshFor]() -> QCoro::Task<> {
        try {
            // Only an opened store: its read then runs to the end in this turn.
            auto *database = platform::ServiceRegistry::instance().tryFind<DatabaseService>();
            if (database && DatabaseService::isInitialized()) {
                co_await CatalogueHolder::stored(*database);
                // A stale list of the back-office's is nobody's any more once the stored
                // menu is read: the next fetch replaces it.
                if (freshFor.count() > 0 && !CatalogueHolder::fetchedWithin(freshFor.count()))
                    held().fetched.reset();
            }
        } catch (const std::exception &error) {
            diag(QStringLiteral("CatalogueHolder: the stored menu could not be read ahead: ")
                + QString::fromUtf8(error.what()));
        }
        held().preloading = false;
    }());
}

} // namespace

void CatalogueHolder::preloadStored(std::chrono::milliseconds after, std::chrono::seconds freshFor)
{
    Held &state = held();
    // A read under way is not doubled; one that waits is looked at again from now.
    if (state.preloading)
        return;
    if (!state.preloadTimer) {
        state.preloadTimer = new QTimer;
        state.preloadTimer->setSingleShot(true);
        QObject::connect(state.preloadTimer, &QTimer::timeout, &readStoredAhead);
    }
    state.preloadFreshFor = freshFor;
    state.preloadTimer->start(int(after.count()));
}

std::shared_ptr<const MenuCatalogue> CatalogueHolder::fetchedWithin(
    qint64 seconds, std::optional<QDateTime> *at)
{
    const Held &state = held();
    if (!state.fetched || state.fetchedFor != StoreInfoManager::storeIdentity())
        return nullptr;
    if (state.fetchedAt.secsTo(platform::Clock::current().now()) > seconds)
        return nullptr;
    if (at)
        *at = state.fetchedAt;
    return state.fetched;
}

std::shared_ptr<const MenuCatalogue> CatalogueHolder::noteFetched(QList<Product> products)
{
    Held &state = held();
    const bool same = state.fetched && !products.isEmpty()
        && state.fetched->products.constData() == products.constData()
        && state.fetched->products.size() == products.size();
    if (!same)
        state.fetched = MenuCatalogue::of(std::move(products));
    state.fetchedAt = platform::Clock::current().now();
    state.fetchedFor = StoreInfoManager::storeIdentity();
    return state.fetched;
}

void CatalogueHolder::resetForTests()
{
    QTimer *timer = std::exchange(held().preloadTimer, nullptr);
    if (timer)
        timer->stop();
    held() = Held {};
    held().preloadTimer = timer;
}

} // namespace corvanta

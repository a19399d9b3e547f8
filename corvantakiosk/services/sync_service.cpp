/*
 * Fetches the menu, the branch's POS settings and the special groups through installed hooks and
 * writes them to the local store. Full sync and prefetch both gather their replies in one
 * MenuSave, hand it over in a single save and stamp the sync times afterwards; the single steps do
 * the same for one part. A failed category or product fetch raises, while branch settings and
 * special groups log their failure and leave their part of the save untouched. Since the service
 * can be destroyed during a co_await, the coroutines hold a QPointer to it and test that before
 * using members again. Timers and the connection's return start a full sync in the background, and
 * m_isSyncing keeps a second one out.
 */
#include "corvantakiosk/services/sync_service.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "core_package/models/special_groups_snapshot.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/clock/clock.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace corvanta {

namespace {

using Json = core::json::Json;

// Call it inside a catch block: std::current_exception() gives a null pointer when no exception is
// being handled.
QString currentErrorText()
{
    return describeError(std::current_exception());
}

// "branch_id" of a branch-settings reply: an integer, or none when absent or null.
std::optional<qint64> branchIdOf(const Json &reply)
{
    const auto it = reply.find("branch_id");
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    // A wrong type is raised rather than taken as absent, so that _fetchBranchSettings writes the
    // reason to the log; {"branch_id": "7"} ends here, {"branch_id": null} gives none without a
    // word.
    if (!core::json::isInteger(*it))
        throw std::runtime_error(
            "branch_id is " + core::json::kindName(*it).toStdString() + ", not an integer");
    return it->get<qint64>();
}

// "pos_settings" of a branch-settings reply: a map, or none when absent or null.
std::optional<Json> posSettingsOf(const Json &reply)
{
    const auto it = reply.find("pos_settings");
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw std::runtime_error(
            "pos_settings is " + core::json::kindName(*it).toStdString() + ", not a map");
    return *it;
}

// The branch of a special-groups reply: a number's integer part, or its text form read as a
// whole number.
std::optional<qint64> specialGroupsBranchOf(const Json &reply)
{
    const auto it = reply.find("branch_id");
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    // Converting a double outside the range of qint64 is undefined behaviour, so such values, NaN
    // and the infinities count as no branch. The limit 9.2e18 lies just under 2^63 (about
    // 9.223e18). The conversion cuts toward zero: 12.0 and 12.9 both give 12.
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
            return std::nullopt;
        return qint64(value);
    }
    return core::json::parseInteger(core::json::textForm(*it));
}

// One list step of a full sync: ask the hook, store what it gave and stamp the list's sync
// time. Without a hook the step is passed over; a failure of the hook or of the store is
// written to the console and raised again.
template<class Row>
QCoro::Task<> syncMenuList(QPointer<SyncService> self, SyncService::Hook<QList<Row>> hook,
    DatabaseService &database, QCoro::Task<void> (DatabaseService::*save)(QList<Row>), QString list,
    QString hookName)
{
    if (!hook) {
        diag(QStringLiteral("[Sync] %1 is not set - skipping %2").arg(hookName, list));
        co_return;
    }
    try {
        // The hook is called inside the try, so one that throws before it hands back a task is
        // reported the same way as one that fails while it is awaited.
        auto fetching = hook();
        QList<Row> rows = co_await std::move(fetching);
        // The service (and the store it was given) may go while the server answers.
        if (!self)
            co_return;
        // Counted now because the next line moves the rows away.
        const qsizetype count = rows.size();
        auto saving = (database.*save)(std::move(rows));
        co_await std::move(saving);
        // Stamped after the save has succeeded: when the save raises, the list keeps its earlier
        // sync time.
        auto stamping = database.updateLastSyncTime(list);
        co_await std::move(stamping);
        diag(QStringLiteral("[Sync] Synced %1 %2").arg(count).arg(list));
    } catch (...) {
        diag(QStringLiteral("[Sync] Sync of the %1 failed: %2").arg(list, currentErrorText()));
        throw;
    }
}

} // namespace

// Offers stay at the default 0 in the results built here, so a success reads like
// "PrefetchResult(success: true, categories: 5, products: 40, offers: 0)". A failure without an
// error text prints "null" in its place.
QString PrefetchResult::toString() const
{
    if (success) {
        return QStringLiteral("PrefetchResult(success: true, categories: %1, products: %2, "
                              "offers: %3)")
            .arg(categories)
            .arg(products)
            .arg(offers);
    }
    return QStringLiteral("PrefetchResult(success: false, error: %1)")
        .arg(error.value_or(QStringLiteral("null")));
}

// Delegates with the default intervals; the other constructor lets a caller pass its own.
SyncService::SyncService(
    NetworkConnectivityService &connectivity, DatabaseService &database, QObject *parent)
    : SyncService(connectivity, database, Durations {}, parent)
{ }

SyncService::SyncService(NetworkConnectivityService &connectivity, DatabaseService &database,
    Durations durations, QObject *parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_database(database)
    , m_durations(durations)
{
    // The timers are set up here but stay idle until onInit, or for m_reconnection until a
    // connection returns. That one is single-shot, so one return of the connection leads to one
    // sync, whereas the other two repeat.
    m_fullSync.setInterval(m_durations.fullSync);
    m_pos.setInterval(m_durations.posUpload);
    m_reconnection.setSingleShot(true);
    m_reconnection.setInterval(m_durations.reconnection);
    connect(&m_fullSync, &QTimer::timeout, this, &SyncService::_onFullSyncTick);
    connect(&m_pos, &QTimer::timeout, this, &SyncService::_onPosTick);
    connect(&m_reconnection, &QTimer::timeout, this, &SyncService::_onConnectionStable);
}

SyncService::~SyncService() = default;

void SyncService::onInit()
{
    // start() on a running timer begins its interval anew, so calling onInit again postpones the
    // next ticks.
    m_fullSync.start();
    m_pos.start();
    // Connecting twice would deliver each change twice; the kept handle prevents that when onInit
    // is called again without an onClose.
    if (!m_subscription) {
        m_subscription = connect(&m_connectivity, &NetworkConnectivityService::connectionChanges,
            this, &SyncService::_onConnectionChange);
    }
}

// A sync already under way is not cancelled; it runs on to its end. Clearing the handle lets a
// later onInit connect again, and without an earlier onInit the disconnect of the empty handle
// does nothing.
void SyncService::onClose()
{
    m_fullSync.stop();
    m_pos.stop();
    m_reconnection.stop();
    disconnect(m_subscription);
    m_subscription = {};
}

// Emits after the field has changed, so a listener reads the new value, and stays silent when
// nothing changed.
void SyncService::setSyncing(bool syncing)
{
    if (m_isSyncing == syncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

// As in setSyncing, an equal value emits nothing: clearing an error that is already clear does not
// wake the listeners.
void SyncService::setSyncError(std::optional<QString> error)
{
    if (m_syncError == error)
        return;
    m_syncError = std::move(error);
    emit syncErrorChanged();
}

QCoro::Task<bool> SyncService::syncAll()
{
    if (!m_connectivity.isConnected()) {
        diag(QStringLiteral("[Sync] No internet connection - skipping full sync"));
        co_return false;
    }
    // No co_await stands between this test and setSyncing(true), so two calls on the service's
    // thread cannot both get past it.
    if (m_isSyncing) {
        diag(QStringLiteral("[Sync] A sync is already in progress"));
        co_return false;
    }
    setSyncing(true);
    // The error of the previous run is dropped at the start, so syncError describes the latest run
    // that got this far, not an older one.
    setSyncError(std::nullopt);
    QPointer<SyncService> self(this);
    bool finished = false;
    QString failure;
    // Whatever a step raises ends here as text. That way the code below is reached after a failure
    // too and can reset the syncing flag; if the flag stayed set, every later full sync would be
    // refused.
    try {
        auto running = _runFullSync();
        finished = co_await std::move(running);
    } catch (...) {
        failure = currentErrorText();
    }
    // Must come before any member is used: the service may have been destroyed during the await,
    // and then there is no flag or error left to update.
    if (!self)
        co_return false;
    if (!finished && !failure.isEmpty()) {
        setSyncError(QStringLiteral("Sync failed: ") + failure);
        diag(QStringLiteral("[Sync] ") + *m_syncError);
    }
    setSyncing(false);
    co_return finished;
}

// The steps of a full sync; false only when the service went away on the way.
QCoro::Task<bool> SyncService::_runFullSync()
{
    QPointer<SyncService> self(this);
    // Everything is fetched first and saved as one menu: a kill part-way leaves the old menu or
    // the new one, never parts of both.
    DatabaseService::MenuSave save;
    // Copies of the hooks, taken before the first await. Installing another hook during the sync
    // does not affect this run, and the callables stay alive while the coroutines they started are
    // suspended.
    const auto categoriesHook = fetchCategoriesFromApi;
    const auto productsHook = fetchProductsFromApi;
    const auto rowsHook = fetchProductRowsFromApi;
    if (categoriesHook) {
        try {
            auto fetching = categoriesHook();
            save.categories = co_await std::move(fetching);
        } catch (...) {
            diag(QStringLiteral("[Sync] Category sync failed: ") + currentErrorText());
            // Nothing has been saved yet at this point, so a failed category fetch leaves the
            // stored menu as it was, and the products are not asked for.
            throw;
        }
        if (!self)
            co_return false;
    } else {
        diag(QStringLiteral("[Sync] fetchCategoriesFromApi is not set - skipping categories"));
    }
    bool hadProducts = false;
    qsizetype productCount = 0;
    if (productsHook || rowsHook) {
        // C++ allows no co_await inside a catch handler, and the failure path below has to await a
        // save. The exception is therefore kept here and raised again once that is done.
        std::exception_ptr failure;
        try {
            auto fetching = _fetchProductRows(productsHook, rowsHook);
            ProductRowsFetch fetched = co_await std::move(fetching);
            save.products = std::move(fetched.rows);
            // A signature exists only when the rows hook made the rows; through the plain products
            // hook the source stays unset in the save.
            if (rowsHook)
                save.productsSource = std::move(fetched.source);
            productCount = fetched.count;
            hadProducts = true;
        } catch (...) {
            diag(QStringLiteral("[Sync] Product sync failed: ") + currentErrorText());
            failure = std::current_exception();
        }
        if (failure) {
            // As a sync of single steps does: the categories fetched stay, the sync fails.
            if (self && save.categories) {
                // The size is read before the list is moved into a save of its own, which holds
                // nothing but the categories. If this save or its stamp raises, that exception
                // reaches syncAll in place of the product failure.
                const qsizetype count = save.categories->size();
                MenuSave categories;
                categories.categories = std::move(save.categories);
                auto saving = m_database.saveMenu(std::move(categories));
                co_await std::move(saving);
                auto stamping = m_database.updateLastSyncTime(QStringLiteral("categories"));
                co_await std::move(stamping);
                diag(QStringLiteral("[Sync] Synced %1 categories").arg(count));
            }
            // Raised even when the service is gone; syncAll catches it, finds its pointer null and
            // returns false.
            std::rethrow_exception(failure);
        }
        if (!self)
            co_return false;
    } else {
        diag(QStringLiteral("[Sync] fetchProductsFromApi is not set - skipping products"));
    }
    _syncOffers();
    _syncTaxGroups();
    // The callee writes into `save` by reference. This is sound because `save` lives in this
    // coroutine's frame, which stays suspended until the callee has finished. A failure in it is
    // logged there and does not fail the full sync; the same goes for the special groups below.
    auto branch = _fetchBranchSettings(save);
    co_await std::move(branch);
    if (!self)
        co_return false;
    auto groups = _fetchSpecialGroups(save);
    co_await std::move(groups);
    if (!self)
        co_return false;
    // Both values are read before `save` is moved into the store, as they are needed afterwards
    // for the stamps and the log.
    const qsizetype categoryCount = save.categories ? save.categories->size() : 0;
    const bool hadCategories = save.categories.has_value();
    auto saving = m_database.saveMenu(std::move(save));
    co_await std::move(saving);
    if (!self)
        co_return false;
    // Takes both halves of the menu: a run with just one of the hooks installed does not count as
    // a stored menu. Products found unchanged do count, because hadProducts is set whenever their
    // fetch succeeded, with or without new rows.
    if (hadCategories && hadProducts)
        m_lastMenuStored = platform::Clock::current().now();
    if (hadCategories) {
        auto stamping = m_database.updateLastSyncTime(QStringLiteral("categories"));
        co_await std::move(stamping);
        diag(QStringLiteral("[Sync] Synced %1 categories").arg(categoryCount));
    }
    // Also reached for an unchanged menu: the time tells when the products were last checked
    // against the server, not when rows were last written.
    if (hadProducts) {
        auto stamping = m_database.updateLastSyncTime(QStringLiteral("products"));
        co_await std::move(stamping);
        diag(QStringLiteral("[Sync] Synced %1 products").arg(productCount));
    }
    if (!self)
        co_return false;
    // The clock is read once, so the stored last_full_sync and the lastSyncTime property name the
    // same moment.
    const QDateTime now = platform::Clock::current().now();
    auto writing
        = m_database.setSyncMetadata(QStringLiteral("last_full_sync"), core::json::isoText(now));
    co_await std::move(writing);
    if (!self)
        co_return false;
    // Set once the sync is recorded, so that it always names a sync that succeeded.
    m_lastSyncTime = now;
    emit lastSyncTimeChanged();
    co_return true;
}

// Runs without looking at the connection or at m_isSyncing and sets neither lastSyncTime nor
// lastMenuStored; those belong to the full sync and the prefetch.
QCoro::Task<> SyncService::syncCategories()
{
    auto syncing = syncMenuList(QPointer<SyncService>(this), fetchCategoriesFromApi, m_database,
        &DatabaseService::saveCategories, QStringLiteral("categories"),
        QStringLiteral("fetchCategoriesFromApi"));
    co_await std::move(syncing);
}

QCoro::Task<> SyncService::syncProducts()
{
    // The rows hook wins when it is installed. An empty products hook can then be passed along,
    // because _fetchProductRows does not call it when `rows` is set.
    if (const auto rowsHook = fetchProductRowsFromApi) {
        QPointer<SyncService> self(this);
        DatabaseService &database = m_database;
        try {
            auto fetching = _fetchProductRows({}, rowsHook);
            ProductRowsFetch fetched = co_await std::move(fetching);
            // The service (and the store it was given) may go while the server answers.
            if (!self)
                co_return;
            MenuSave save;
            save.products = std::move(fetched.rows);
            save.productsSource = std::move(fetched.source);
            auto saving = database.saveMenu(std::move(save));
            co_await std::move(saving);
            auto stamping = database.updateLastSyncTime(QStringLiteral("products"));
            co_await std::move(stamping);
            // The count is the size of the server's menu, so for an unchanged menu it is reported
            // although no rows were handed to the store. It is a plain number and stays readable
            // after the rows and the source were moved out.
            diag(QStringLiteral("[Sync] Synced %1 products").arg(fetched.count));
        } catch (...) {
            diag(QStringLiteral("[Sync] Sync of the products failed: ") + currentErrorText());
            throw;
        }
        co_return;
    }
    auto syncing = syncMenuList(QPointer<SyncService>(this), fetchProductsFromApi, m_database,
        &DatabaseService::saveProducts, QStringLiteral("products"),
        QStringLiteral("fetchProductsFromApi"));
    co_await std::move(syncing);
}

void SyncService::_syncOffers()
{
    diag(QStringLiteral("[Sync] fetchOffersFromApi is not set - skipping offers"));
}

void SyncService::_syncTaxGroups()
{
    diag(QStringLiteral("[Sync] fetchTaxGroupsFromApi is not set - skipping tax groups"));
}

QCoro::Task<> SyncService::syncBranchSettings()
{
    QPointer<SyncService> self(this);
    DatabaseService::MenuSave save;
    auto fetching = _fetchBranchSettings(save);
    co_await std::move(fetching);
    // With no hook, no usable reply or a failed fetch, save.branchSettings is still empty and the
    // store is not touched.
    if (!self || !save.branchSettings)
        co_return;
    try {
        // Copied out first, since the save is moved away before the log line needs the number.
        const qint64 branchId = save.branchSettings->branchId;
        auto saving = m_database.saveMenu(std::move(save));
        co_await std::move(saving);
        diag(QStringLiteral("[Sync] Saved the POS settings of branch %1").arg(branchId));
    } catch (...) {
        diag(QStringLiteral("[Sync] Branch settings sync failed (non-critical): ")
            + currentErrorText());
    }
}

QCoro::Task<> SyncService::_fetchBranchSettings(DatabaseService::MenuSave &save)
{
    // The service may go (the registry is reset) while the server answers.
    QPointer<SyncService> self(this);
    const auto hook = fetchBranchSettingsFromApi;
    if (!hook)
        co_return;
    try {
        auto fetching = hook();
        const std::optional<Json> reply = co_await std::move(fetching);
        if (!self)
            co_return;
        if (!reply || !reply->is_object())
            co_return;
        const std::optional<qint64> branchId = branchIdOf(*reply);
        std::optional<Json> settings = posSettingsOf(*reply);
        // The two belong together: settings without a branch, or a branch without settings, change
        // nothing. A reply of {"branch_id": 7} alone thus leaves the stored settings in place.
        if (!branchId || !settings)
            co_return;
        save.branchSettings = DatabaseService::BranchSettings {*branchId, std::move(*settings)};
    } catch (...) {
        diag(QStringLiteral("[Sync] Branch settings sync failed (non-critical): ")
            + currentErrorText());
    }
}

QCoro::Task<> SyncService::syncSpecialGroups()
{
    QPointer<SyncService> self(this);
    DatabaseService::MenuSave save;
    auto fetching = _fetchSpecialGroups(save);
    co_await std::move(fetching);
    // `keep` is what remains when the fetch was skipped, failed or named no branch. Both `clear`
    // and `replace` go on to the save.
    if (!self || save.specialGroups == DatabaseService::SpecialGroupsChange::keep)
        co_return;
    try {
        auto saving = m_database.saveMenu(std::move(save));
        co_await std::move(saving);
    } catch (...) {
        diag(QStringLiteral("[Sync] Special groups sync failed (non-critical): ")
            + currentErrorText());
    }
}

QCoro::Task<> SyncService::_fetchSpecialGroups(DatabaseService::MenuSave &save)
{
    // The service may go (the registry is reset) while the server answers.
    QPointer<SyncService> self(this);
    const auto hook = fetchSpecialGroupsFromApi;
    // Offline, the stored groups must survive. A hook that answered none for lack of a connection
    // would otherwise run into the branch below that clears them.
    if (!hook || !m_connectivity.isConnected())
        co_return;
    try {
        auto fetching = hook();
        const std::optional<Json> reply = co_await std::move(fetching);
        if (!self)
            co_return;
        // A reply without a "data" list means the server has no groups, so the stored ones are
        // cleared; a hook that raises goes to the catch instead and keeps them. The order of the
        // tests matters: "data" is read only once the reply is known to be a map that contains it.
        if (!reply || !reply->is_object() || !reply->contains("data")
            || !(*reply)["data"].is_array()) {
            save.specialGroups = DatabaseService::SpecialGroupsChange::clear;
            diag(QStringLiteral("[Sync] No special groups returned"));
            co_return;
        }
        const std::optional<qint64> branchId = specialGroupsBranchOf(*reply);
        // Without a branch the groups cannot be assigned to one, so this reply neither replaces
        // nor clears what is stored.
        if (!branchId) {
            diag(
                QStringLiteral("[Sync] Special groups reply has no branch - kept the stored ones"));
            co_return;
        }
        // The current time goes in as the snapshot's fetch time. A reply that cannot be made into
        // a snapshot clears the stored groups, like one without data.
        auto snapshot = core::SpecialGroupsSnapshot::tryFromJson(
            *reply, *branchId, core::json::DateTimeValue(platform::Clock::current().now()));
        if (!snapshot) {
            save.specialGroups = DatabaseService::SpecialGroupsChange::clear;
            co_return;
        }
        diag(QStringLiteral("[Sync] Saving %1 special groups").arg(snapshot->data.size()));
        save.specialGroups = DatabaseService::SpecialGroupsChange::replace;
        save.specialGroupsSnapshot = std::move(*snapshot);
    } catch (...) {
        diag(QStringLiteral("[Sync] Special groups sync failed (non-critical): ")
            + currentErrorText());
    }
}

QCoro::Task<PrefetchResult> SyncService::prefetchMenuDataWithRetry(
    StatusCallback status, std::function<bool()> giveUp)
{
    // Both plain hooks are required even when the rows hook is installed and would fetch the
    // products. This failure returns at once, without a retry.
    if (!fetchCategoriesFromApi || !fetchProductsFromApi) {
        PrefetchResult result;
        result.error = QStringLiteral("Fetch hooks are not set");
        co_return result;
    }
    QPointer<SyncService> self(this);
    QString lastError;
    for (int attempt = 1; attempt <= kPrefetchAttempts; ++attempt) {
        try {
            auto trying = _prefetchAttempt(attempt, status);
            PrefetchResult result = co_await std::move(trying);
            co_return result;
        } catch (...) {
            // Only the text is kept, and the waiting happens after the handler, where co_await is
            // allowed. The last text ends up in the result if no attempt succeeds.
            lastError = currentErrorText();
            diag(QStringLiteral("[Sync] Prefetch attempt %1 failed: %2")
                     .arg(attempt)
                     .arg(lastError));
        }
        if (!self)
            break;
        // Asked after the final attempt too; a true answer there changes the error text to "Gave
        // up after attempt 3: ...".
        if (giveUp && giveUp()) {
            PrefetchResult result;
            result.error
                = QStringLiteral("Gave up after attempt %1: %2").arg(attempt).arg(lastError);
            co_return result;
        }
        if (attempt < kPrefetchAttempts) {
            // The wait grows with the attempt number and is left out after the last one. With the
            // default step the two waits add up to 6 s, on top of the time the fetches take.
            auto waiting = QCoro::sleepFor(m_durations.retryStep * attempt);
            co_await std::move(waiting);
            if (!self)
                break;
        }
    }
    PrefetchResult result;
    result.error
        = QStringLiteral("All %1 retry attempts failed: %2").arg(kPrefetchAttempts).arg(lastError);
    co_return result;
}

// One try at the whole menu: it reports each failure by raising, and the retry loop turns that
// into a log line and perhaps another try. Unlike a full sync, it stores nothing when the products
// fail, not even the categories. `status` may be a reference because the caller's frame holds the
// callback while it awaits this attempt.
QCoro::Task<PrefetchResult> SyncService::_prefetchAttempt(int attempt, const StatusCallback &status)
{
    QPointer<SyncService> self(this);
    const auto say = [&status](const QString &line) {
        if (status)
            status(line);
    };
    // The hooks in force when the attempt starts, kept alive while they run.
    const auto fetchCategories = fetchCategoriesFromApi;
    const auto fetchProducts = fetchProductsFromApi;
    const auto fetchRows = fetchProductRowsFromApi;
    // The caller checked this before its first attempt, but the hooks are public fields and may be
    // emptied during a fetch or a wait between attempts.
    if (!fetchCategories || !fetchProducts)
        throw std::runtime_error("Fetch hooks are not set");
    say(attempt == 1
            ? QStringLiteral("Loading menu items...")
            : QStringLiteral("Retrying menu load (%1/%2)...").arg(attempt).arg(kPrefetchAttempts));
    say(QStringLiteral("Fetching categories..."));
    auto fetchingCategories = fetchCategories();
    QList<core::Category> categories = co_await std::move(fetchingCategories);
    // A destroyed service is raised here rather than returned as a result; the loop catches it,
    // sees its own null pointer and stops trying.
    if (!self)
        throw std::runtime_error("the sync service was closed");
    say(QStringLiteral("Fetching products..."));
    auto fetchingProducts = _fetchProductRows(fetchProducts, fetchRows);
    ProductRowsFetch products = co_await std::move(fetchingProducts);
    if (!self)
        throw std::runtime_error("the sync service was closed");
    DatabaseService::MenuSave save;
    auto branch = _fetchBranchSettings(save);
    co_await std::move(branch);
    if (!self)
        throw std::runtime_error("the sync service was closed");
    auto groups = _fetchSpecialGroups(save);
    co_await std::move(groups);
    if (!self)
        throw std::runtime_error("the sync service was closed");
    say(QStringLiteral("Saving menu data..."));
    // Filled in before the lists are moved into the save. `success` is set early, yet the caller
    // sees it only if the save and the stamps below do not raise.
    PrefetchResult result;
    result.success = true;
    result.categories = int(categories.size());
    result.products = int(products.count);
    DatabaseService &database = m_database;
    // The whole menu in one save: a kill part-way leaves the old one or the new one.
    save.categories = std::move(categories);
    save.products = std::move(products.rows);
    if (fetchRows)
        save.productsSource = std::move(products.source);
    auto saving = database.saveMenu(std::move(save));
    co_await std::move(saving);
    // m_lastMenuStored is a member, so it may be written only while the service still exists.
    if (self)
        m_lastMenuStored = platform::Clock::current().now();
    auto stamping = database.setSyncMetadata(
        QStringLiteral("last_prefetch"), core::json::isoText(platform::Clock::current().now()));
    co_await std::move(stamping);
    auto stampingCategories = database.updateLastSyncTime(QStringLiteral("categories"));
    co_await std::move(stampingCategories);
    auto stampingProducts = database.updateLastSyncTime(QStringLiteral("products"));
    co_await std::move(stampingProducts);
    co_return result;
}

// Needs at least one of the two hooks; calling an empty std::function would throw
// std::bad_function_call. The hooks come in by value, so this coroutine's frame keeps them alive.
// After the first await it uses only locals and parameters, which is why it has no check for a
// destroyed service.
QCoro::Task<SyncService::ProductRowsFetch> SyncService::_fetchProductRows(
    Hook<QList<core::Product>> products, ProductRowsHook rows)
{
    ProductRowsFetch fetched;
    if (!rows) {
        auto fetching = products();
        fetched.rows = co_await std::move(fetching);
        fetched.count = fetched.rows->size();
        co_return fetched;
    }
    auto reading = m_database.storedProductsSource();
    QByteArray stored = co_await std::move(reading);
    // The hook gets the signature of the stored rows to compare with the server's. For an
    // unchanged menu of 120 products it answers with no rows and a count of 120.
    auto fetching = rows(std::move(stored));
    fetched = co_await std::move(fetching);
    if (!fetched.rows) {
        diag(QStringLiteral("[Sync] The server's menu is the one stored (%1 products): not "
                            "converted or written again")
                 .arg(fetched.count));
    }
    co_return fetched;
}

void SyncService::_uploadPointOfSaleData()
{
    diag(QStringLiteral("[Sync] No point-of-sale data to upload"));
}

void SyncService::_printPendingRecords()
{
    diag(QStringLiteral("[Sync] No pending print records"));
}

void SyncService::_startSyncInBackground()
{
    // The lambda takes the pointer as a parameter and captures nothing. The lambda object is a
    // temporary that is gone once this statement ends, while its coroutine may still be suspended;
    // captures would then dangle, but parameters are kept in the coroutine's frame.
    runInBackground([](QPointer<SyncService> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto syncing = self->syncAll();
        co_await std::move(syncing);
    }(QPointer<SyncService>(this)));
}

void SyncService::_onFullSyncTick()
{
    // A tick that falls in an offline spell or a running sync is dropped, not queued; the next
    // chance is the following tick or a reconnection.
    if (m_connectivity.isConnected() && !m_isSyncing)
        _startSyncInBackground();
}

void SyncService::_onPosTick()
{
    if (m_connectivity.isConnected())
        _uploadPointOfSaleData();
}

// Example with the default 45 s: the connection returns at 0 s, drops at 20 s and returns at 30 s,
// so the timer is moved from 45 s to 75 s. If it drops at 40 s and stays away, the timer fires at
// 45 s and _onConnectionStable does nothing.
void SyncService::_onConnectionChange(bool connected)
{
    // A loss leaves a pending timer alone: it checks the connection when it fires.
    if (connected)
        m_reconnection.start(); // restarts a pending one
}

void SyncService::_onConnectionStable()
{
    if (!m_connectivity.isConnected())
        return;
    // The cast cuts to whole seconds: 45000 ms is logged as 45, 1500 ms as 1.
    diag(QStringLiteral("[Sync] Connection stable for %1 s - syncing")
             .arg(std::chrono::duration_cast<std::chrono::seconds>(m_durations.reconnection)
                      .count()));
    _uploadPointOfSaleData();
    _printPendingRecords();
    if (!m_isSyncing)
        _startSyncInBackground();
}

} // namespace corvanta

#pragma once

#include "core_package/json/json_value.h"
#include "core_package/models/category.h"
#include "core_package/models/product.h"
#include "core_package/services/menu_save.h"
#include "platform/registry/service_registry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class DatabaseService;

namespace corvanta {

class NetworkConnectivityService;

// What a menu prefetch brought.
struct PrefetchResult
{
    bool success = false;
    int categories = 0;
    int products = 0;
    int offers = 0; // the kiosk prefetches no offers
    std::optional<QString> error;

    // For diagnostics: the counts when it succeeded, the error when it failed.
    QString toString() const;
};

// Keeps the local store in step with the server: the menu, the branch's POS settings and the
// special groups. It never calls the server itself; others install the fetch hooks, and the
// service decides when to call them, in which order, and what to store. A full sync runs at
// most once at a time; timers and the connection's return start one.
class SyncService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QDateTime lastSyncTime READ lastSyncTimeOrNull NOTIFY lastSyncTimeChanged)
    Q_PROPERTY(QString syncError READ syncErrorText NOTIFY syncErrorChanged)
public:
    using Json = core::json::Json;
    template<class T>
    using Hook = std::function<QCoro::Task<T>()>;
    using StatusCallback = std::function<void(const QString &)>;

    struct Durations
    {
        std::chrono::milliseconds fullSync {std::chrono::seconds(1800)};
        std::chrono::milliseconds posUpload {std::chrono::seconds(120)};
        // How long a returned connection must hold before it syncs.
        std::chrono::milliseconds reconnection {std::chrono::seconds(45)};
        // A failed prefetch attempt n waits n times this before the next.
        std::chrono::milliseconds retryStep {std::chrono::seconds(2)};
    };

    static constexpr int kPrefetchAttempts = 3;

    SyncService(NetworkConnectivityService &connectivity, DatabaseService &database,
        QObject *parent = nullptr);
    SyncService(NetworkConnectivityService &connectivity, DatabaseService &database,
        Durations durations, QObject *parent = nullptr);
    ~SyncService() override;

    // Starts the full-sync and POS timers and the connection listener; no sync runs now.
    void onInit() override;
    // Stops the timers, a pending reconnection sync and the listener.
    void onClose() override;

    // What fetchProductRowsFromApi brought.
    struct ProductRowsFetch
    {
        // The signature of the server's replies that the products are made from.
        QByteArray source;
        // How many products the server's menu holds.
        qsizetype count = 0;
        // The rows to store; none when the stored rows were made from the same replies.
        std::optional<QList<core::Product>> rows;
    };
    // Given the source of the stored rows (DatabaseService::storedProductsSource, empty when
    // unknown).
    using ProductRowsHook = std::function<QCoro::Task<ProductRowsFetch>(QByteArray storedSource)>;

    // The fetch hooks; the one installed last is in force. Empty: not installed.
    Hook<QList<core::Category>> fetchCategoriesFromApi;
    Hook<QList<core::Product>> fetchProductsFromApi;
    // When installed, the menu's products are fetched through it in place of
    // fetchProductsFromApi: an unchanged menu is then neither made into rows nor written.
    ProductRowsHook fetchProductRowsFromApi;
    // {"branch_id": integer, "pos_settings": map}, or none.
    Hook<std::optional<Json>> fetchBranchSettingsFromApi;
    // The server's special-groups reply with "data" and "branch_id", or none.
    Hook<std::optional<Json>> fetchSpecialGroupsFromApi;

    // One full sync; true when it ran to the end. False at once when offline or while another
    // full sync runs.
    QCoro::Task<bool> syncAll();
    // The single steps. Categories and products raise what their hook or the store raise;
    // branch settings and special groups never raise.
    QCoro::Task<> syncCategories();
    QCoro::Task<> syncProducts();
    QCoro::Task<> syncBranchSettings();
    QCoro::Task<> syncSpecialGroups();

    // Fetches and stores the menu, trying three times (2 s, then 4 s apart). `status` gets a
    // line for the screen at each stage. After a failed attempt, a `giveUp` that answers true
    // ends the prefetch without the remaining attempts.
    QCoro::Task<PrefetchResult> prefetchMenuDataWithRetry(
        StatusCallback status, std::function<bool()> giveUp = {});

    bool isSyncing() const { return m_isSyncing; }
    const std::optional<QDateTime> &lastSyncTime() const { return m_lastSyncTime; }
    const std::optional<QString> &syncError() const { return m_syncError; }
    QDateTime lastSyncTimeOrNull() const { return m_lastSyncTime.value_or(QDateTime()); }
    QString syncErrorText() const { return m_syncError.value_or(QString()); }
    // When a full sync or a prefetch last stored the menu it fetched in this run; none before.
    const std::optional<QDateTime> &lastMenuStored() const { return m_lastMenuStored; }
    // Whether a reconnection sync is waiting for the connection to hold.
    bool reconnectionPending() const { return m_reconnection.isActive(); }

signals:
    void isSyncingChanged();
    void lastSyncTimeChanged();
    void syncErrorChanged();

private:
    void setSyncing(bool syncing);
    void setSyncError(std::optional<QString> error);
    QCoro::Task<bool> _runFullSync();
    void _syncOffers();
    void _syncTaxGroups();
    void _uploadPointOfSaleData();
    void _printPendingRecords();
    void _startSyncInBackground();
    void _onFullSyncTick();
    void _onPosTick();
    void _onConnectionChange(bool connected);
    void _onConnectionStable();
    QCoro::Task<PrefetchResult> _prefetchAttempt(int attempt, const StatusCallback &status);
    // The products through the rows hook when one is installed, else through `products`.
    QCoro::Task<ProductRowsFetch> _fetchProductRows(
        Hook<QList<core::Product>> products, ProductRowsHook rows);
    // Fetch what the server holds and note in `save` what changes; never raise.
    QCoro::Task<> _fetchBranchSettings(MenuSave &save);
    QCoro::Task<> _fetchSpecialGroups(MenuSave &save);

    NetworkConnectivityService &m_connectivity;
    DatabaseService &m_database;
    Durations m_durations;
    bool m_isSyncing = false;
    std::optional<QDateTime> m_lastSyncTime;
    std::optional<QDateTime> m_lastMenuStored;
    std::optional<QString> m_syncError;
    QTimer m_fullSync;
    QTimer m_pos;
    QTimer m_reconnection;
    QMetaObject::Connection m_subscription;
};

} // namespace corvanta

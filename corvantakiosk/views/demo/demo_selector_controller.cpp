/*
 * Moves the kiosk over to a demo tenant for the outlet type that was picked. A selection asks the
 * back-office for a session, saves the outlet type and store record, clears data of a different
 * tenant and drops the old sign-in, in that order; a failure there ends the selection with a fixed
 * error text. Settings and menu are loaded next, where failures are only logged, and then the
 * kiosk goes to the home page. The work runs as a coroutine that can outlive the screen, so the
 * screen is checked after each wait before it is touched.
 */
#include "corvantakiosk/views/demo/demo_selector_controller.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/json_value.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/demo_mode_service.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/utils/app_version.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"

#include <QPointer>
#include <QSysInfo>

#include <stdexcept>

namespace corvanta {

namespace {

namespace json = core::json;

// Shared by every controller in the process; the session deadline is read from here when a request
// is sent.
DemoSelectorController::Durations g_durations;

// Why a selection stopped; the presenter sees one fixed text, the diagnostics see this.
class DemoSessionError : public std::runtime_error
{
public:
    // The reason is kept as UTF-8, which is why the handlers read what() back with fromUtf8.
    explicit DemoSessionError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    { }
};

// What the back-office hands out for a demo of one outlet type.
struct DemoSession
{
    // Ids of 0 mean "not given": a tenant id of 0 stops the selection, and a device id below 1 is
    // stored as no device.
    qint64 tenantId = 0;
    QString subdomain;
    qint64 branchId = 0;
    qint64 deviceId = 0;
    QString deviceType = QStringLiteral("KIOSK");
};

// Checks the reply from the outside in: JSON object, then status, then data. Each way it can fail
// ends in a DemoSessionError, so the caller never gets a half-read session.
DemoSession readSession(const BackendReply &reply)
{
    const std::optional<json::Json> body = json::tryParse(reply.body);
    if (!body || !body->is_object()) {
        throw DemoSessionError(
            QStringLiteral("Demo session failed (%1): the reply is not a JSON object")
                .arg(reply.status));
    }
    const json::Json *status = json::find(*body, "status");
    // Only a JSON true counts as accepted; the text "true" or the number 1 does not.
    const bool accepted = status && status->is_boolean() && status->get<bool>();
    if (reply.status != 200 || !accepted) {
        // The back-office's own message is preferred as the reason; the bare HTTP status is used
        // when there is none.
        const json::Json *message = json::valueOf(*body, "message");
        if (message && message->is_string())
            throw DemoSessionError(json::textOf(*message));
        throw DemoSessionError(QStringLiteral("Demo session failed (%1)").arg(reply.status));
    }
    const json::Json *data = json::find(*body, "data");
    if (!data || !data->is_object())
        throw DemoSessionError(QStringLiteral("Demo session reply has no data"));
    // An error raised while reading the fields is rethrown with a prefix that tells where it came
    // from.
    try {
        DemoSession session;
        session.tenantId = json::integerOr(*data, "tenant_id", 0);
        session.subdomain = json::textOr(*data, "subdomain");
        session.branchId = json::integerOr(*data, "branch_id", 0);
        session.deviceId = json::integerOr(*data, "device_id", 0);
        session.deviceType = json::textOr(*data, "device_type", QStringLiteral("KIOSK"));
        return session;
    } catch (const std::exception &error) {
        throw DemoSessionError(
            QStringLiteral("Demo session reply: ") + QString::fromUtf8(error.what()));
    }
}

// Takes the outlet type by value, since a coroutine can still be running after the caller's
// argument is gone.
QCoro::Task<DemoSession> requestSession(QString outletType)
{
    const QUrl url = DemoSelectorController::sessionAddress(outletType);
    // The session is asked for before the kiosk belongs to any tenant: no API headers.
    auto send = BackendHttp::send(QByteArrayLiteral("GET"), url, AppConfig::Headers {},
        std::nullopt, g_durations.sessionDeadline);
    const BackendReply reply = co_await send;
    co_return readSession(reply);
}

// The store record of the demo tenant; it replaces the whole previous record.
json::Json seededStoreRecord(const DemoSession &session, const QString &outletType)
{
    json::Json record = json::Json::object();
    record["branchId"] = session.branchId;
    record["tenantId"] = session.tenantId;
    record["subdomain"] = json::toUtf8(session.subdomain);
    record["outletType"] = json::toUtf8(outletType);
    // Device ids start at 1 here; without one the record carries an explicit null instead of an
    // object with a meaningless id.
    if (session.deviceId >= 1) {
        json::Json device = json::Json::object();
        device["id"] = session.deviceId;
        device["type"] = json::toUtf8(session.deviceType);
        record["device"] = device;
    } else {
        record["device"] = nullptr;
    }
    return record;
}

void removePreference(const char *key)
{
    auto &preferences = platform::Preferences::instance();
    const QString name = QString::fromLatin1(key);
    // A key that is not there counts as removed. A failed removal throws, which makes the running
    // selection fail rather than go on with old sign-in data in place.
    if (preferences.contains(name) && !preferences.remove(name))
        throw PreferencesWriteError(
            QStringLiteral("the preference %1 could not be removed").arg(name).toStdString());
}

} // namespace

// The database and sync services are looked up once and may be null when not registered, so they
// are checked before use.
DemoSelectorController::DemoSelectorController(QObject *parent)
    : QObject(parent)
    , m_outlets(this)
    , m_api(std::make_shared<ApiService>())
    , m_database(platform::ServiceRegistry::instance().tryFind<DatabaseService>())
    , m_sync(platform::ServiceRegistry::instance().tryFind<SyncService>())
{ }

DemoSelectorController::~DemoSelectorController() = default;

void DemoSelectorController::setDurations(Durations durations)
{
    g_durations = durations;
}

DemoSelectorController::Durations DemoSelectorController::durations()
{
    return g_durations;
}

QUrl DemoSelectorController::logoUrl()
{
    return appAssetUrl(QStringLiteral("images/tavoni/fnb/logo.png"));
}

void DemoSelectorController::selectOutlet(const QString &outletType)
{
    const std::optional<DemoOutlet> outlet = DemoOutlet::find(outletType);
    // An unknown code is only logged; the status and error texts on the screen stay as they were.
    if (!outlet) {
        diag(QStringLiteral("[Demo] Unknown outlet type ") + outletType);
        return;
    }
    // The returned task is not awaited: the coroutine carries on by itself and handles its own
    // errors.
    _selectOutlet(*outlet);
}

QString DemoSelectorController::_deviceName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString DemoSelectorController::_osInfo()
{
#if defined(Q_OS_WIN)
    const QString system = QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    const QString system = QStringLiteral("linux");
#else
    const QString system = QSysInfo::kernelType();
#endif
    // Avoids a text that starts with a blank when the kernel type is unknown.
    if (system.isEmpty())
        return {};
    return system + QLatin1Char(' ') + QSysInfo::prettyProductName();
}

QString DemoSelectorController::_appVersion()
{
    const AppVersion version = buildVersion();
    // Version 1.2.0 with build number 45 gives "1.2.0+45".
    return version.version + QLatin1Char('+') + version.buildNumber;
}

QUrl DemoSelectorController::sessionAddress(const QString &outletType)
{
    // Describes this kiosk to the back-office along with the outlet type, all as parameters of the
    // address.
    return BackendHttp::address(EnvironmentConfig::apiBaseUrl(), QStringLiteral("/demo/session"),
        {
            {QStringLiteral("outlet_type"), outletType},
            {QStringLiteral("device_type"), QStringLiteral("kiosk")},
            {QStringLiteral("device_name"), _deviceName()},
            {QStringLiteral("os_info"), _osInfo()},
            {QStringLiteral("app_version"), _appVersion()},
        });
}

void DemoSelectorController::setPreparing(const QString &outletType)
{
    // Signals are sent only on a real change, here and in the two setters below.
    if (m_preparingType == outletType)
        return;
    m_preparingType = outletType;
    emit preparingChanged();
}

void DemoSelectorController::setError(const QString &error)
{
    if (m_errorText == error)
        return;
    m_errorText = error;
    emit errorChanged();
}

void DemoSelectorController::_setStatus(const QString &status)
{
    if (m_statusText == status)
        return;
    m_statusText = status;
    emit statusChanged();
}

QCoro::Task<void> DemoSelectorController::_selectOutlet(DemoOutlet outlet)
{
    // A selection made while another is being prepared is dropped, so two runs cannot interleave
    // their writes to the store record.
    if (preparing())
        co_return;
    QPointer<DemoSelectorController> self(this);
    // Copied into locals because members must not be read once the screen may have been destroyed
    // during a wait; the shared pointer also keeps the API service alive until the end.
    const std::shared_ptr<ApiService> api = m_api;
    DatabaseService *database = m_database;
    SyncService *sync = m_sync;
    setPreparing(outlet.outletType);
    setError({});
    _setStatus(QStringLiteral("Connecting to demo server..."));

    try {
        auto request = requestSession(outlet.outletType);
        const DemoSession session = co_await request;
        // A reply can be accepted and still name no tenant; stopping here leaves the stored outlet
        // type and record untouched.
        if (session.tenantId == 0) {
            throw DemoSessionError(
                QStringLiteral("Demo tenant not configured for outlet type \"%1\".")
                    .arg(outlet.outletType));
        }

        auto saveType = DemoModeService::saveSelectedOutletType(outlet.outletType);
        co_await saveType;

        // Must be read before the new record is saved, because saving replaces the tenant id that
        // the comparison below needs.
        const qint64 previousTenant = StoreInfoManager::tenantId();
        auto saveRecord
            = StoreInfoManager::saveStoreInfo(seededStoreRecord(session, outlet.outletType));
        const bool saved = co_await saveRecord;
        if (!saved) {
            throw DemoSessionError(QStringLiteral("the store record could not be saved: ")
                + StoreInfoManager::lastSaveError());
        }

        // Picking an outlet type of the same tenant again keeps the local data.
        if (session.tenantId != previousTenant && database) {
            // Another tenant's menu and settings must not show through.
            auto clear = database->clearAllData();
            co_await clear;
        }

        // The sign-in is dropped in three places: the preferences, the secure storage and the
        // token held by AppConfig. Leaving one out would let the previous sign-in survive there.
        removePreference("auth_token");
        auto clearToken = SecureAppStorage::instance().clearAuthToken();
        co_await clearToken;
        removePreference("user_data");
        removePreference("user_mobile");
        removePreference("branch_id");
        AppConfig::setAuthToken(QString());
    } catch (const std::exception &error) {
        // The exact reason goes to the diagnostics; the screen gets only the fixed text, with the
        // preparing state and status cleared.
        diag(QStringLiteral("[Demo] Selection of %1 failed: %2")
                 .arg(outlet.outletType, QString::fromUtf8(error.what())));
        if (self) {
            self->setPreparing({});
            self->_setStatus({});
            self->setError(QString::fromLatin1(kConnectFailed));
        }
        co_return;
    }

    // The kiosk now belongs to the demo tenant: its settings and menu are loaded even when the
    // screen has gone meanwhile; only the way on to the attract screen needs the screen.
    if (self)
        self->_setStatus(QStringLiteral("Preparing your environment..."));
    try {
        auto fetch = api->fetchSettings();
        Settings settings = co_await fetch;
        auto apply = AppConfig::initializeSettings(settings);
        co_await apply;
    } catch (const std::exception &error) {
        // Failed settings do not stop the selection; the menu is still loaded.
        diag(QStringLiteral("[Demo] Could not fetch settings: ") + QString::fromUtf8(error.what()));
    }

    if (self)
        self->_setStatus(QStringLiteral("Loading menu items..."));
    // Needs nothing from the screen except the guarded pointer for status texts, so it can finish
    // after the screen has gone.
    auto prefetch = _prefetchMenu(sync, api, self);
    co_await prefetch;
    // Reached after a failed prefetch too, so the kiosk goes to the home page even when the menu
    // did not load.
    if (!self)
        co_return;
    platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
}

QCoro::Task<void> DemoSelectorController::_prefetchMenu(
    SyncService *sync, std::shared_ptr<ApiService> api, QPointer<DemoSelectorController> screen)
{
    // Without a sync service this ends normally, and the caller goes on as after any other
    // prefetch.
    if (!sync) {
        diag(QStringLiteral("[Demo] Sync service not registered; no menu prefetch"));
        co_return;
    }
    try {
        // The hooks give the sync service its way to fetch through the API, so they go in before
        // the prefetch starts.
        BackendFetchHooks::installMenuFetchHooks(*sync, api);
        auto prefetch = sync->prefetchMenuDataWithRetry([screen](const QString &text) {
            // Progress texts can arrive after the screen was closed; they are then ignored.
            if (screen)
                screen->_setStatus(text);
        });
        const PrefetchResult result = co_await prefetch;
        // A prefetch can fail by its result or by an exception; both are logged and neither
        // reaches the caller.
        if (result.success) {
            diag(QStringLiteral("[Demo] Menu ready: %1 categories, %2 products")
                     .arg(result.categories)
                     .arg(result.products));
        } else {
            diag(
                QStringLiteral("[Demo] Menu prefetch failed: ") + result.error.value_or(QString()));
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("[Demo] Menu prefetch failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace corvanta

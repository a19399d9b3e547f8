#pragma once

#include "core_package/services/branch_settings_source.h"
#include "corvantakiosk/models/seat_range.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

// The one place from which the system reads who and what this kiosk is: tenant, branch and
// device, outlet type, kiosk settings, payment gateways, taxes and licence numbers, logo, and
// the branch's POS settings. A static facade over two in-memory caches: the store record kept
// in secure storage and the branch's POS settings kept in the local store.
//
// Getters are synchronous, never wait for storage and never raise: a server value of the wrong
// kind makes the getter return its default, and the first such read of each key writes one
// diagnostic line (again after the cache is replaced).
//
// Whoever follows the store information (the payment-topic subscription, the screens) watches
// notifier(): it says when either cache has been replaced by a different value, and screens read
// the store information through its typed properties.
class StoreInfoNotifier;

class StoreInfoManager
{
public:
    using Json = core::json::Json;
    // Answers the local store while one is registered, null otherwise.
    using BranchSettingsLookup = std::function<BranchSettingsSource *()>;

    StoreInfoManager() = delete;

    // The one object that announces a change of the store information; lives for the process.
    static StoreInfoNotifier &notifier();

    // ---- Loading and saving ---------------------------------------------------------------
    // Initialises secure storage, then loads the store record into the cache.
    static QCoro::Task<void> initialize();
    // Loads the store record into the cache again.
    static QCoro::Task<void> refreshStoreInfo();
    // Saves the record in secure storage and makes it the record in force. When saving fails
    // the record is still kept in memory for this run (the kiosk keeps its identity) and the
    // error is reported: a diagnostic line and the result false. Never raises.
    static QCoro::Task<bool> saveStoreInfo(Json map);
    // Whether a store record has been put in force in this run: saved by the start-up screen
    // or the demo selector (or set by setCachedStoreInfo). The record that initialize() reads
    // back from secure storage is the last run's and may be about to be replaced (a kiosk that
    // was provisioned again), so it does not count. Work that speaks for this kiosk to the
    // back-office waits for it (notifier()'s installed signal).
    static bool storeInfoInstalled();
    // The error of the last failed save; empty after a successful one.
    static QString lastSaveError();
    // With a local store registered and a branch id other than 0: the branch-settings cache
    // becomes the local store's POS settings for the branch. Errors reach the diagnostic output.
    static QCoro::Task<void> refreshBranchSettingsFromStore();
    static void setBranchSettingsLookup(BranchSettingsLookup lookup);

    // A multi-line summary of the record on the diagnostic output; no PIN, gateway
    // credential, key or token ever appears. Never raises.
    static void printStoreInfo();
    static QStringList describeStoreInfo();

    // Tests and tools: empty both caches and forget the reported keys.
    static void clearCaches();
    // Tests and tools: set the caches directly. A record given here counts as installed.
    static void setCachedStoreInfo(std::optional<Json> map);
    static void setCachedBranchSettings(std::optional<Json> map);

    // While one lives, a getter that meets a value of the wrong kind raises its JsonTypeError
    // instead of answering its default: for readers that take a record with a bad value as a
    // failed read as a whole (the staff information pages). Scopes nest.
    class StrictReading
    {
    public:
        StrictReading();
        ~StrictReading();
        StrictReading(const StrictReading &) = delete;
        StrictReading &operator=(const StrictReading &) = delete;
    };

    // ---- Sources ---------------------------------------------------------------------------
    // The cached record; an empty map (and a cache-miss line) before one is loaded.
    static Json storeInfo();
    // The branch settings when they are a non-empty map, else the record's "posSettings" map,
    // else an empty map. The two are never merged.
    static Json posSettings();

    // ---- Getters ---------------------------------------------------------------------------
    static qint64 branchId();
    static qint64 tenantId();
    static QString tenantName();
    static QString subdomain();
    static QString branchName();
    static QString branchAddress();
    static QString branchPhone();
    static QString branchEmail();
    static QString city();
    static QString state();
    static QString zipCode();
    static Json deviceInfo();
    static qint64 deviceId();
    // Which kiosk of which store this is (tenant, branch, device): what fetched data is kept
    // for, so that it is never taken for another store's.
    using StoreIdentity = std::tuple<qint64, qint64, qint64>;
    static StoreIdentity storeIdentity() { return {tenantId(), branchId(), deviceId()}; }
    static QString deviceType();
    static QString outletType();
    static const QStringList &retailOutletTypes();
    static bool isRetailOutlet();
    static bool isFnB();
    static Json menuFilterSettings();
    static bool isFilterEnabled(const QString &key);
    static QString logoUrl();
    static Json kioskSettings();
    static bool customerPhoneMandatory();
    static QString adminPin();
    static QStringList paymentModes();
    static bool kotPrint();
    static bool kotPrintWithQr();
    static Json paymentGateways();
    static bool isCashfreeGateway(const Json &gateway);
    static bool isCashfreeEnabled();
    static bool isRazorpayEnabled();
    static QString activeGatewayLogoAsset();
    static Json taxes();
    static Json appliedTaxes();
    static double totalTaxAmount();
    static double totalTaxRate();
    static Json licenses();
    static QString taxRegNumber();
    static QString foodLicenseNumber();
    static QString businessLicenseNumber();
    static QString alcoholLicenseNumber();
    static QStringList packagingChargeApplicableTo();
    static double packagingChargeValue();
    static QString packagingChargeType();
    static QString halfHalfPriceRule();
    static QStringList seatScreens();
    static bool seatServiceEnabled();
    static std::optional<SeatRange> seatRangeFor(const QString &screen);
};

// Announces that the store information in force has changed (the record or the branch's POS
// settings was replaced by a different value), and gives screens the store information as typed
// properties that follow it. Every property reads the manager at the moment of the read.
class StoreInfoNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 branchId READ branchId NOTIFY changed)
    Q_PROPERTY(qint64 tenantId READ tenantId NOTIFY changed)
    Q_PROPERTY(QString tenantName READ tenantName NOTIFY changed)
    Q_PROPERTY(QString subdomain READ subdomain NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(QString branchAddress READ branchAddress NOTIFY changed)
    Q_PROPERTY(QString branchPhone READ branchPhone NOTIFY changed)
    Q_PROPERTY(QString branchEmail READ branchEmail NOTIFY changed)
    Q_PROPERTY(QString city READ city NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString zipCode READ zipCode NOTIFY changed)
    Q_PROPERTY(qint64 deviceId READ deviceId NOTIFY changed)
    Q_PROPERTY(QString deviceType READ deviceType NOTIFY changed)
    Q_PROPERTY(QString outletType READ outletType NOTIFY changed)
    Q_PROPERTY(bool isRetailOutlet READ isRetailOutlet NOTIFY changed)
    Q_PROPERTY(bool isFnB READ isFnB NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(bool customerPhoneMandatory READ customerPhoneMandatory NOTIFY changed)
    Q_PROPERTY(QStringList paymentModes READ paymentModes NOTIFY changed)
    Q_PROPERTY(QString taxRegNumber READ taxRegNumber NOTIFY changed)
    Q_PROPERTY(QString foodLicenseNumber READ foodLicenseNumber NOTIFY changed)
    Q_PROPERTY(QString businessLicenseNumber READ businessLicenseNumber NOTIFY changed)
    Q_PROPERTY(QString alcoholLicenseNumber READ alcoholLicenseNumber NOTIFY changed)
    Q_PROPERTY(QStringList seatScreens READ seatScreens NOTIFY changed)
    Q_PROPERTY(bool seatServiceEnabled READ seatServiceEnabled NOTIFY changed)
public:
    qint64 branchId() const { return StoreInfoManager::branchId(); }
    qint64 tenantId() const { return StoreInfoManager::tenantId(); }
    QString tenantName() const { return StoreInfoManager::tenantName(); }
    QString subdomain() const { return StoreInfoManager::subdomain(); }
    QString branchName() const { return StoreInfoManager::branchName(); }
    QString branchAddress() const { return StoreInfoManager::branchAddress(); }
    QString branchPhone() const { return StoreInfoManager::branchPhone(); }
    QString branchEmail() const { return StoreInfoManager::branchEmail(); }
    QString city() const { return StoreInfoManager::city(); }
    QString state() const { return StoreInfoManager::state(); }
    QString zipCode() const { return StoreInfoManager::zipCode(); }
    qint64 deviceId() const { return StoreInfoManager::deviceId(); }
    QString deviceType() const { return StoreInfoManager::deviceType(); }
    QString outletType() const { return StoreInfoManager::outletType(); }
    bool isRetailOutlet() const { return StoreInfoManager::isRetailOutlet(); }
    bool isFnB() const { return StoreInfoManager::isFnB(); }
    QString logoUrl() const { return StoreInfoManager::logoUrl(); }
    bool customerPhoneMandatory() const { return StoreInfoManager::customerPhoneMandatory(); }
    QStringList paymentModes() const { return StoreInfoManager::paymentModes(); }
    QString taxRegNumber() const { return StoreInfoManager::taxRegNumber(); }
    QString foodLicenseNumber() const { return StoreInfoManager::foodLicenseNumber(); }
    QString businessLicenseNumber() const { return StoreInfoManager::businessLicenseNumber(); }
    QString alcoholLicenseNumber() const { return StoreInfoManager::alcoholLicenseNumber(); }
    QStringList seatScreens() const { return StoreInfoManager::seatScreens(); }
    bool seatServiceEnabled() const { return StoreInfoManager::seatServiceEnabled(); }

    Q_INVOKABLE bool isFilterEnabled(const QString &key) const
    {
        return StoreInfoManager::isFilterEnabled(key);
    }

signals:
    // The record or the branch's POS settings now hold a different value.
    void changed();
    // A store record has been put in force (see storeInfoInstalled()), also one equal to the
    // record before; sent after changed().
    void installed();

private:
    friend class StoreInfoManager;
    StoreInfoNotifier() = default;
};

/*
 * Holds the store record and the branch settings in memory and answers synchronous questions about
 * them. Loading and saving replace the cached record, and a change of value is announced through
 * the shared notifier. The getters start from storeInfo() or posSettings(), pick an entry and,
 * mostly inside guarded(), turn a value of the wrong kind into a default. Until a record has been
 * loaded or set they answer with defaults. The cache is shared without locks, so calls have to
 * stay on one thread.
 */
#include "corvantakiosk/storage/store_info_manager.h"

#include "corvantakiosk/storage/records_diag.h"
#include "corvantakiosk/storage/secret_redaction.h"
#include "corvantakiosk/storage/secure_app_storage.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/text_form.h"

#include <QSet>

using namespace core::json;

namespace {

// State behind the static methods. An absent optional means that nothing was loaded, but the
// getters treat an empty map in the same way.
struct Caches
{
    std::optional<Json> storeInfo;
    std::optional<Json> branchSettings;
    QSet<QString> reportedKeys; // keys whose wrong kind was reported for the cached values
    QString lastSaveError;
    int strictReadings = 0; // open StrictReading scopes: wrong kinds raise
    bool installed = false; // a record was put in force in this run
    StoreInfoManager::BranchSettingsLookup branchSettingsLookup;
};

Caches &caches()
{
    static Caches state;
    return state;
}

// Replaces the cached record; tells the watchers when it now holds a different value.
void replaceCachedRecord(std::optional<Json> map)
{
    // Compared before the move, since the old value is gone after it. The signal comes last, so a
    // watcher that calls a getter already reads the new record.
    const bool changed = caches().storeInfo != map;
    caches().storeInfo = std::move(map);
    // Cleared even when the record is equal, so a wrong kind that is still there is reported once
    // more after each reload.
    caches().reportedKeys.clear();
    if (changed)
        emit StoreInfoManager::notifier().changed();
}

// Makes `map` the record in force for this run.
void installRecord(Json map)
{
    // changed() goes out from here, before the flag is set, and only for a different value.
    // installed() follows with the flag set, and also when the same record is installed again.
    replaceCachedRecord(std::move(map));
    caches().installed = true;
    emit StoreInfoManager::notifier().installed();
}

// A getter reads server data: a value of the wrong kind gives the default and one report per
// key, so a bad record never raises into a screen.
template<class T, class Read>
T guarded(const char *key, T fallback, Read &&read)
{
    // `key` is just the label for the report and the once-per-key check; the lookup happens inside
    // `read`. Dotted labels such as "device.id" keep equal names in different maps apart.
    try {
        return read();
    } catch (const JsonTypeError &error) {
        // Inside a StrictReading scope the caller wants the error itself, so neither a report nor
        // a default is produced.
        if (caches().strictReadings > 0)
            throw;
        const QString name = QString::fromLatin1(key);
        if (!caches().reportedKeys.contains(name)) {
            caches().reportedKeys.insert(name);
            recordsDiag(QStringLiteral(
                "[StoreInfoManager] \"%1\" holds %2 where %3 is expected - using the default")
                            .arg(name, error.got(), error.expected()));
        }
        return fallback;
    }
}

// Gives empty text for a wrong kind as well as for a missing record, so callers cannot tell the
// two apart.
QString recordText(const char *key)
{
    return guarded<QString>(key, {}, [key] { return textOr(StoreInfoManager::storeInfo(), key); });
}

QString textOfEntry(const Json &value)
{
    return textForm(value);
}

} // namespace

// ---- Loading and saving -----------------------------------------------------------------------

QCoro::Task<void> StoreInfoManager::initialize()
{
    co_await SecureAppStorage::instance().initialize();
    // getStoreInfo() turns storage errors into an empty map, so this step succeeds even without a
    // usable record. Loading does not count as installing: storeInfoInstalled() keeps its value
    // and installed() is not sent.
    replaceCachedRecord(co_await SecureAppStorage::instance().getStoreInfo());
    recordsDiag(QStringLiteral("[StoreInfoManager] Initialized with secure storage"));
}

// Expects secure storage to be bound already, as it does not initialise it; without that, the read
// gives an empty map and the cached record is replaced by it.
QCoro::Task<void> StoreInfoManager::refreshStoreInfo()
{
    replaceCachedRecord(co_await SecureAppStorage::instance().getStoreInfo());
}

// Storage comes first, then the cache, but the record takes effect in both outcomes. False means
// that it lasts for this run only, and lastSaveError() then holds the reason.
QCoro::Task<bool> StoreInfoManager::saveStoreInfo(Json map)
{
    bool saved = false;
    try {
        // Passed as a copy, because the same map is still needed for the cache below.
        co_await SecureAppStorage::instance().saveStoreInfo(map);
        saved = true;
        caches().lastSaveError.clear();
    } catch (const std::exception &error) {
        caches().lastSaveError = QString::fromUtf8(error.what());
        recordsDiag(QStringLiteral("Error saving store info: ") + caches().lastSaveError);
        recordsDiag(QStringLiteral(
            "[StoreInfoManager] The store info is kept in memory for this run only"));
    }
    installRecord(std::move(map));
    if (saved)
        printStoreInfo();
    co_return saved;
}

// Scopes may nest, as a count and not a flag is kept: with two open, closing the inner one leaves
// 1 and reading stays strict. The count is process-wide, so a scope held across a co_await also
// makes getters called by other code raise.
StoreInfoManager::StrictReading::StrictReading()
{
    ++caches().strictReadings;
}

StoreInfoManager::StrictReading::~StrictReading()
{
    --caches().strictReadings;
}

bool StoreInfoManager::storeInfoInstalled()
{
    return caches().installed;
}

QString StoreInfoManager::lastSaveError()
{
    return caches().lastSaveError;
}

// Keeps the present settings when there is no source, no branch or an error. The source is a plain
// pointer held across the wait, so it has to stay alive until the answer arrives.
QCoro::Task<void> StoreInfoManager::refreshBranchSettingsFromStore()
{
    try {
        const auto &lookup = caches().branchSettingsLookup;
        BranchSettingsSource *source = lookup ? lookup() : nullptr;
        const qint64 branch = branchId();
        // 0 is what branchId() gives when no record or no usable id is present, so there is
        // nothing to ask for.
        if (!source || branch == 0)
            co_return;
        auto settings = co_await source->getBranchSettings(branch);
        setCachedBranchSettings(std::move(settings));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[StoreInfoManager] Could not refresh branch settings: ")
            + QString::fromUtf8(error.what()));
    }
}

void StoreInfoManager::setBranchSettingsLookup(BranchSettingsLookup lookup)
{
    caches().branchSettingsLookup = std::move(lookup);
}

StoreInfoNotifier &StoreInfoManager::notifier()
{
    // Never destroyed: watchers may outlive any owner we could give it.
    static auto *shared = new StoreInfoNotifier;
    return *shared;
}

// Leaves the branch settings lookup and the strict-reading count alone: the first is wiring, and
// the second belongs to scopes that are still open.
void StoreInfoManager::clearCaches()
{
    const bool changed = caches().storeInfo || caches().branchSettings;
    caches().storeInfo.reset();
    caches().branchSettings.reset();
    caches().reportedKeys.clear();
    caches().lastSaveError.clear();
    caches().installed = false;
    // One signal for both values, sent once everything is reset, and none when the caches were
    // empty already.
    if (changed)
        emit notifier().changed();
}

void StoreInfoManager::setCachedStoreInfo(std::optional<Json> map)
{
    if (map) {
        installRecord(std::move(*map));
        return;
    }
    // Lowered before the replacement, so watchers of changed() see no record and no installed flag
    // together. installed() is not sent for a removal.
    caches().installed = false;
    replaceCachedRecord(std::nullopt);
}

void StoreInfoManager::setCachedBranchSettings(std::optional<Json> map)
{
    const bool changed = caches().branchSettings != map;
    caches().branchSettings = std::move(map);
    // The reports for "posSettings" values depend on which source is in use, so they start afresh
    // with new branch settings.
    caches().reportedKeys.clear();
    if (changed)
        emit notifier().changed();
}

// ---- Diagnostics ----------------------------------------------------------------------------

QStringList StoreInfoManager::describeStoreInfo()
{
    QStringList lines;
    try {
        lines << QStringLiteral("=== Store info ===");
        lines << QStringLiteral("Branch: %1 %2").arg(branchId()).arg(branchName());
        lines
            << QStringLiteral("Branch e-mail: %1, telephone: %2").arg(branchEmail(), branchPhone());
        lines << QStringLiteral("Branch address: %1").arg(branchAddress());
        lines << QStringLiteral("Device: %1 (%2)").arg(deviceId()).arg(deviceType());
        const Json gateways = paymentGateways();
        lines << QStringLiteral("Payment gateways: %1").arg(gateways.size());
        for (const Json &gateway : gateways) {
            // Only the naming fields of a gateway; its credentials never reach the output.
            const Json safe = redactedForDiagnostics(gateway);
            lines << QStringLiteral("  - slug: %1, name: %2, id: %3")
                         .arg(textFormOr(safe, "slug"), textFormOr(safe, "name"),
                             textFormOr(safe, "id"));
        }
        lines << QStringLiteral("Payment modes: %1").arg(paymentModes().join(QStringLiteral(", ")));
        lines << QStringLiteral("Kitchen ticket: %1, with QR: %2")
                     .arg(kotPrint() ? QStringLiteral("true") : QStringLiteral("false"),
                         kotPrintWithQr() ? QStringLiteral("true") : QStringLiteral("false"));
        // Says whether a PIN exists and never shows its digits.
        lines << QStringLiteral("Admin PIN: %1")
                     .arg(adminPin().isEmpty() ? QStringLiteral("not set") : QStringLiteral("set"));
        lines << QStringLiteral("Licences: food %1, business %2, alcohol %3")
                     .arg(foodLicenseNumber(), businessLicenseNumber(), alcoholLicenseNumber());
        lines << QStringLiteral("Tax registration: %1").arg(taxRegNumber());
        for (const Json &tax : appliedTaxes()) {
            const Json safe = redactedForDiagnostics(tax);
            lines << QStringLiteral("  - %1: rate %2, amount %3")
                         .arg(textFormOr(safe, "tax_name"), textFormOr(safe, "rate"),
                             textFormOr(safe, "amount"));
        }
        lines << QStringLiteral("Total tax rate: %1, total tax amount: %2")
                     .arg(decimalText(totalTaxRate()), decimalText(totalTaxAmount()));
    } catch (const std::exception &error) {
        // The lines gathered so far are kept and this note is added, so an error halfway, for
        // instance under StrictReading, still leaves a partial summary.
        lines << QStringLiteral("(store info summary incomplete: %1)")
                     .arg(QString::fromUtf8(error.what()));
    }
    return lines;
}

void StoreInfoManager::printStoreInfo()
{
    try {
        for (const QString &line : describeStoreInfo())
            recordsDiag(line);
    } catch (...) {
        // A summary is never worth an error.
    }
}

// ---- Sources ----------------------------------------------------------------------------------

StoreInfoManager::Json StoreInfoManager::storeInfo()
{
    const auto &cached = caches().storeInfo;
    if (cached && cached->is_object() && !cached->empty())
        return *cached;
    recordsDiag(QStringLiteral("[StoreInfoManager] Cache miss - data should be loaded async"));
    return Json::object();
}

StoreInfoManager::Json StoreInfoManager::posSettings()
{
    const auto &branch = caches().branchSettings;
    // Branch settings replace the record's "posSettings" as a whole and are not merged with them.
    // If the branch map holds just a packaging charge, a half_half_price_rule in the record is not
    // seen and its default applies.
    if (branch && branch->is_object() && !branch->empty())
        return *branch;
    return mapIfMap(storeInfo(), "posSettings").value_or(Json::object());
}

// ---- Getters ----------------------------------------------------------------------------------

qint64 StoreInfoManager::branchId()
{
    return guarded<qint64>("branchId", 0, [] { return integerOr(storeInfo(), "branchId", 0); });
}

qint64 StoreInfoManager::tenantId()
{
    return guarded<qint64>("tenantId", 0, [] { return integerOr(storeInfo(), "tenantId", 0); });
}

QString StoreInfoManager::tenantName()
{
    return recordText("tenantName");
}
QString StoreInfoManager::subdomain()
{
    return recordText("subdomain");
}
QString StoreInfoManager::branchName()
{
    return recordText("branchName");
}
QString StoreInfoManager::branchAddress()
{
    return recordText("branchAddress");
}
QString StoreInfoManager::branchPhone()
{
    return recordText("branchPhone");
}
QString StoreInfoManager::branchEmail()
{
    return recordText("branchEmail");
}
QString StoreInfoManager::city()
{
    return recordText("city");
}
QString StoreInfoManager::state()
{
    return recordText("state");
}
QString StoreInfoManager::zipCode()
{
    return recordText("zipCode");
}
QString StoreInfoManager::outletType()
{
    return recordText("outletType");
}

StoreInfoManager::Json StoreInfoManager::deviceInfo()
{
    return guarded<Json>("device", Json::object(), [] { return mapOr(storeInfo(), "device"); });
}

// Two guards can act here: a "device" of the wrong kind is reported by deviceInfo() and read as an
// empty map, while a wrong "id" inside a good map is reported as "device.id". Both give 0.
qint64 StoreInfoManager::deviceId()
{
    return guarded<qint64>("device.id", 0, [] { return integerOr(deviceInfo(), "id", 0); });
}

QString StoreInfoManager::deviceType()
{
    return guarded<QString>("device.type", {}, [] { return textOr(deviceInfo(), "type"); });
}

const QStringList &StoreInfoManager::retailOutletTypes()
{
    static const QStringList types {QStringLiteral("salon"), QStringLiteral("apparel"),
        QStringLiteral("dry_fruit_shop"), QStringLiteral("grocery_store"),
        QStringLiteral("electronics_store")};
    return types;
}

// The comparison is exact, including case. A type that is not listed, or an empty one from a
// missing record, therefore makes the outlet count as food and beverage.
bool StoreInfoManager::isRetailOutlet()
{
    return retailOutletTypes().contains(outletType());
}

bool StoreInfoManager::isFnB()
{
    return !isRetailOutlet();
}

StoreInfoManager::Json StoreInfoManager::menuFilterSettings()
{
    return mapIfMap(storeInfo(), "menuFilterSettings").value_or(Json::object());
}

bool StoreInfoManager::isFilterEnabled(const QString &key)
{
    const Json settings = menuFilterSettings();
    // An entry that is present decides alone, and nothing but the boolean true switches the filter
    // on; the text "true" does not. The defaults below apply to keys that are absent.
    if (const Json *value = find(settings, toUtf8(key)))
        return *value == Json(true);
    // Without a setting, the "veg_non_veg" filter is on for food outlets and the other filters are
    // on for retail ones. A "salon" thus gets false for this key and true for the rest.
    if (key == QLatin1String("veg_non_veg"))
        return isFnB();
    return isRetailOutlet();
}

QString StoreInfoManager::logoUrl()
{
    return guarded<QString>("logo_url", {}, [] {
        // Kept in a local because the pointers found below point into it; a temporary copy would
        // be gone before they are read.
        const Json record = storeInfo();
        if (const Json *value = firstValueOf(record, "logo_url", "logo"))
            return asText(*value, "logo_url");
        // The record's own logo wins, then the one in "restaurant", then the one in "tenant". An
        // owner without a logo lets the search go on.
        for (const char *owner : {"restaurant", "tenant"}) {
            const Json *map = valueOf(record, owner);
            if (!map)
                continue;
            // Called for its check alone. A JsonTypeError from it leaves the loop for the guard,
            // which gives an empty address without trying the next owner.
            asMap(*map, owner);
            if (const Json *value = firstValueOf(*map, "logo_url", "logo"))
                return asText(*value, owner);
        }
        return QString();
    });
}

StoreInfoManager::Json StoreInfoManager::kioskSettings()
{
    return guarded<Json>(
        "kioskSettings", Json::object(), [] { return mapOr(storeInfo(), "kioskSettings"); });
}

bool StoreInfoManager::customerPhoneMandatory()
{
    return guarded<bool>("kioskSettings.customer_phone_mandatory", false,
        [] { return boolOr(kioskSettings(), "customer_phone_mandatory", false); });
}

QString StoreInfoManager::adminPin()
{
    // Any kind, read as text: a PIN stored as the number 1234 reads "1234".
    return textFormOr(kioskSettings(), "admin_pin");
}

QStringList StoreInfoManager::paymentModes()
{
    return guarded<QStringList>("kioskSettings.payment_modes", {},
        [] { return textListOr(kioskSettings(), "payment_modes"); });
}

// Off unless the record says otherwise, and a wrong kind also gives off.
bool StoreInfoManager::kotPrint()
{
    const bool value = guarded<bool>("kioskSettings.kot_print", false,
        [] { return boolOr(kioskSettings(), "kot_print", false); });
    recordsDiag(QStringLiteral("[StoreInfoManager] kotPrint: %1").arg(value ? "true" : "false"));
    return value;
}

// On by default, and independent of kotPrint(): this can be true while tickets are switched off,
// so callers have to ask both.
bool StoreInfoManager::kotPrintWithQr()
{
    const bool value = guarded<bool>("kioskSettings.kot_print_with_qr", true,
        [] { return boolOr(kioskSettings(), "kot_print_with_qr", true); });
    recordsDiag(
        QStringLiteral("[StoreInfoManager] kotPrintWithQr: %1").arg(value ? "true" : "false"));
    return value;
}

// A wrong kind gives an empty list, which makes the gateway tests below answer false.
StoreInfoManager::Json StoreInfoManager::paymentGateways()
{
    return guarded<Json>("payment_gateways", Json::array(),
        [] { return listOfMapsOr(storeInfo(), "payment_gateways"); });
}

bool StoreInfoManager::isCashfreeGateway(const Json &gateway)
{
    // The slug is compared as a JSON text, exactly and with case, so "Cashfree" is not a match,
    // and neither is a missing slug.
    const Json *slug = find(gateway, "slug");
    return slug && *slug == Json("cashfree");
}

bool StoreInfoManager::isCashfreeEnabled()
{
    for (const Json &gateway : paymentGateways()) {
        if (isCashfreeGateway(gateway))
            return true;
    }
    return false;
}

bool StoreInfoManager::isRazorpayEnabled()
{
    for (const Json &gateway : paymentGateways()) {
        const Json *slug = find(gateway, "slug");
        if (slug && *slug == Json("razorpay"))
            return true;
    }
    return false;
}

QString StoreInfoManager::activeGatewayLogoAsset()
{
    // Both gateways can be enabled at once, in which case the first one's logo is used. The second
    // logo is also the answer when neither is enabled, so the result is no proof of an active
    // gateway.
    return isCashfreeEnabled() ? QStringLiteral("assets/images/cashfree-logo.png")
                               : QStringLiteral("assets/images/razorpay-logo.png");
}

StoreInfoManager::Json StoreInfoManager::taxes()
{
    return guarded<Json>("taxes", Json::object(), [] { return mapOr(storeInfo(), "taxes"); });
}

StoreInfoManager::Json StoreInfoManager::appliedTaxes()
{
    return guarded<Json>("taxes.applied_taxes", Json::array(),
        [] { return listOfMapsOr(taxes(), "applied_taxes"); });
}

// The guard surrounds the whole loop, so an amount of the wrong kind makes the total 0 and not a
// partial sum. A tax without an amount adds 0.
double StoreInfoManager::totalTaxAmount()
{
    return guarded<double>("taxes.applied_taxes.amount", 0, [] {
        double total = 0;
        for (const Json &tax : appliedTaxes())
            total += numberOr(tax, "amount", 0);
        return total;
    });
}

// Plain sum of the rates, not compounded: two taxes at 2.5 give 5. As with the amounts, a wrong
// kind gives 0 for the total.
double StoreInfoManager::totalTaxRate()
{
    return guarded<double>("taxes.applied_taxes.rate", 0, [] {
        double total = 0;
        for (const Json &tax : appliedTaxes())
            total += numberOr(tax, "rate", 0);
        return total;
    });
}

StoreInfoManager::Json StoreInfoManager::licenses()
{
    return guarded<Json>("licenses", Json::object(), [] { return mapOr(storeInfo(), "licenses"); });
}

QString StoreInfoManager::taxRegNumber()
{
    // The licences come first and any kind is read as text, so a number stored without quotes is
    // accepted. The entry under "taxes" is used when that text is empty, and it has to be text.
    const QString fromLicences = textFormOr(licenses(), "tax_registration_number");
    if (!fromLicences.isEmpty())
        return fromLicences;
    return guarded<QString>(
        "taxes.tax_reg_number", {}, [] { return textOr(taxes(), "tax_reg_number"); });
}

QString StoreInfoManager::foodLicenseNumber()
{
    return guarded<QString>("licenses.food_license_number", {},
        [] { return textOr(licenses(), "food_license_number"); });
}

QString StoreInfoManager::businessLicenseNumber()
{
    return guarded<QString>("licenses.business_license_number", {},
        [] { return textOr(licenses(), "business_license_number"); });
}

QString StoreInfoManager::alcoholLicenseNumber()
{
    return guarded<QString>("licenses.alcohol_license_number", {},
        [] { return textOr(licenses(), "alcohol_license_number"); });
}

QStringList StoreInfoManager::packagingChargeApplicableTo()
{
    const auto list = listIfList(posSettings(), "packaging_charge_applicable_to");
    // A missing entry, or one that is not a list, means both default channels. An empty list is a
    // setting of its own and stays empty, so the charge then applies to no channel.
    if (!list)
        return {QStringLiteral("delivery"), QStringLiteral("takeaway")};
    QStringList channels;
    for (const Json &entry : *list)
        channels.append(textOfEntry(entry));
    return channels;
}

double StoreInfoManager::packagingChargeValue()
{
    return guarded<double>("posSettings.packaging_charge_value", 0,
        [] { return numberOr(posSettings(), "packaging_charge_value", 0); });
}

// The text is passed on unchecked, so callers have to expect values other than the ones they know;
// "none" stands in for a missing entry or a wrong kind.
QString StoreInfoManager::packagingChargeType()
{
    return guarded<QString>("posSettings.packaging_charge_type", QStringLiteral("none"),
        [] { return textOr(posSettings(), "packaging_charge_type", QStringLiteral("none")); });
}

QString StoreInfoManager::halfHalfPriceRule()
{
    const Json settings = posSettings();
    const Json *rule = find(settings, "half_half_price_rule");
    // Exactly "average" selects the average; a missing rule, another spelling or another kind
    // falls back to "highest".
    return rule && *rule == Json("average") ? QStringLiteral("average") : QStringLiteral("highest");
}

// Order and duplicates are kept. For example [" A ", null, "", 7] gives "A" and "7": names are
// trimmed, while null and blank entries are dropped.
QStringList StoreInfoManager::seatScreens()
{
    QStringList screens;
    const auto list = listIfList(posSettings(), "seat_screens");
    if (!list)
        return screens;
    for (const Json &entry : *list) {
        // Skipped before the conversion to text, so that a null entry cannot turn into a screen
        // name.
        if (entry.is_null())
            continue;
        const QString name = textOfEntry(entry).trimmed();
        if (!name.isEmpty())
            screens.append(name);
    }
    return screens;
}

bool StoreInfoManager::seatServiceEnabled()
{
    const Json settings = posSettings();
    const Json *enabled = find(settings, "seat_service_enabled");
    // The switch alone is not enough: without at least one usable screen name the service counts
    // as off, so callers that see true can rely on a non-empty seatScreens().
    return enabled && *enabled == Json(true) && !seatScreens().isEmpty();
}

std::optional<SeatRange> StoreInfoManager::seatRangeFor(const QString &screen)
{
    const auto ranges = mapIfMap(posSettings(), "seat_screen_ranges");
    if (!ranges)
        return std::nullopt;
    // The name has to equal the key in the map exactly, including case.
    const Json *entry = find(*ranges, toUtf8(screen));
    // A screen without an entry is passed on as JSON null, so SeatRange::fromJson() decides what
    // both a missing and a null range mean.
    return SeatRange::fromJson(entry ? *entry : Json(nullptr));
}

/*
 * Keeps the app settings and an optional bearer token in function-local statics, and answers the
 * getters with copies of them. initializeSettings overwrites the settings from a record and then
 * writes them to SecureAppStorage; loadSettings reads that saved map back, so the keys written by
 * settingsMap and the keys read there must stay the same. The API key and the installation's
 * tokens are not held here: they are read from InstallationSettings on each call, which raises
 * InstallationError while a required installation key is empty.
 */
#include "corvantakiosk/config/app_config.h"

#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/storage/records_diag.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "core_package/json/json_cast.h"

#include <optional>

using namespace core::json;

namespace {

// The initialisers are the defaults in three places: before anything is loaded, for keys missing
// from the saved map, and after restoreDefaults. Changing one here changes all three.
struct AppSettingsValues
{
    QString companyName;
    QString companyEmail;
    QString companyPhone;
    QString companyCountryCode;
    QString currencySymbol = QStringLiteral("₹");
    qint64 phoneVerification = 0;
    QString otpDigitLimit = QStringLiteral("6");
    QString otpExpireTime = QStringLiteral("5");
    QString roundingMethod = QStringLiteral("none");
};

// Built on first use, so no other static object can read it before it exists. The returned
// reference is the one shared copy; writing through it changes what every getter returns.
AppSettingsValues &values()
{
    static AppSettingsValues settings;
    return settings;
}

// An empty optional means that no token has been set, which differs from a token set to an empty
// text.
std::optional<QString> &authTokenOverride()
{
    static std::optional<QString> token;
    return token;
}

// The number is stored as a JSON integer and the other values as text, which is the kind
// loadSettings asks for under each key.
Json settingsMap(const AppSettingsValues &v)
{
    Json map = Json::object();
    map["companyName"] = toJson(v.companyName);
    map["companyEmail"] = toJson(v.companyEmail);
    map["companyPhone"] = toJson(v.companyPhone);
    map["companyCountryCode"] = toJson(v.companyCountryCode);
    map["currencySymbol"] = toJson(v.currencySymbol);
    map["phoneVerification"] = v.phoneVerification;
    map["otpDigitLimit"] = toJson(v.otpDigitLimit);
    map["otpExpireTime"] = toJson(v.otpExpireTime);
    map["roundingMethod"] = toJson(v.roundingMethod);
    return map;
}

} // namespace

// Built afresh so that a changed tenant or API key shows in the next request; the caller may alter
// its list through setHeader without touching others.
AppConfig::Headers AppConfig::API_HEADERS()
{
    return {
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("x-api-key"), apiKey()},
        {QStringLiteral("X-Tenant"), QString::number(StoreInfoManager::tenantId())},
    };
}

// A match keeps its place and the spelling of its name: setting "X-API-KEY" on the standard list
// changes the value of "x-api-key" and adds nothing. The search stops at the first match.
void AppConfig::setHeader(Headers &headers, const QString &name, const QString &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QString AppConfig::apiKey()
{
    return InstallationSettings::current().apiKey;
}

QString AppConfig::authToken()
{
    // The argument of value_or is evaluated first in either case, so the installation settings
    // must be complete even when a token has been set. A token set to an empty text is returned as
    // it is, without falling back.
    return authTokenOverride().value_or(InstallationSettings::current().authToken);
}

void AppConfig::setAuthToken(const QString &token)
{
    authTokenOverride() = token;
}

QString AppConfig::paymentUpdateToken()
{
    return InstallationSettings::current().paymentUpdateToken;
}

QString AppConfig::companyName()
{
    return values().companyName;
}

QString AppConfig::companyEmail()
{
    return values().companyEmail;
}

QString AppConfig::companyPhone()
{
    return values().companyPhone;
}

QString AppConfig::companyCountryCode()
{
    return values().companyCountryCode;
}

QString AppConfig::currencySymbol()
{
    return values().currencySymbol;
}

qint64 AppConfig::phoneVerification()
{
    return values().phoneVerification;
}

QString AppConfig::otpDigitLimit()
{
    return values().otpDigitLimit;
}

QString AppConfig::otpExpireTime()
{
    return values().otpExpireTime;
}

QString AppConfig::roundingMethod()
{
    return values().roundingMethod;
}

// The record is taken by value because the coroutine suspends during the save and must own what it
// reads.
QCoro::Task<void> AppConfig::initializeSettings(Settings settings)
{
    AppSettingsValues &v = values();
    v.companyName = settings.companyName;
    v.companyEmail = settings.companyEmail;
    v.companyPhone = settings.companyPhone;
    v.companyCountryCode = settings.companyCountryCode;
    v.currencySymbol = settings.siteDefaultCurrencySymbol;
    v.phoneVerification = settings.sitePhoneVerification;
    v.otpDigitLimit = settings.otpDigitLimit;
    v.otpExpireTime = settings.otpExpireTime;
    v.roundingMethod = settings.siteRoundingMethod;
    try {
        // The shared values are already replaced when this suspends, so the getters give the new
        // settings while the save is still running.
        co_await SecureAppStorage::instance().saveAppSettings(settingsMap(v));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[AppConfig] Could not save the app settings: ")
            + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> AppConfig::loadSettings()
{
    const Json saved = co_await SecureAppStorage::instance().getAppSettings();
    // Returning here keeps the values in force; going on would set every one of them to its
    // default.
    if (saved.empty()) {
        recordsDiag(QStringLiteral("[AppConfig] No saved app settings - using defaults"));
        co_return;
    }
    // In table order; a value of the wrong kind ends the load, the settings before it keep
    // their new values.
    try {
        // A fresh set, not the values in force, supplies what is missing: a saved map holding just
        // "currencySymbol" puts "roundingMethod" back to "none", whatever it was before.
        const AppSettingsValues defaults;
        AppSettingsValues &v = values();
        v.companyName = textOr(saved, "companyName", defaults.companyName);
        v.companyEmail = textOr(saved, "companyEmail", defaults.companyEmail);
        v.companyPhone = textOr(saved, "companyPhone", defaults.companyPhone);
        v.companyCountryCode = textOr(saved, "companyCountryCode", defaults.companyCountryCode);
        v.currencySymbol = textOr(saved, "currencySymbol", defaults.currencySymbol);
        v.phoneVerification = integerOr(saved, "phoneVerification", defaults.phoneVerification);
        v.otpDigitLimit = textOr(saved, "otpDigitLimit", defaults.otpDigitLimit);
        v.otpExpireTime = textOr(saved, "otpExpireTime", defaults.otpExpireTime);
        v.roundingMethod = textOr(saved, "roundingMethod", defaults.roundingMethod);
        recordsDiag(QStringLiteral("[AppConfig] App settings loaded from secure storage"));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[AppConfig] Error loading the app settings: ")
            + QString::fromUtf8(error.what()));
    }
}

// Changes memory only; the map in secure storage stays, and a later loadSettings brings its values
// back.
void AppConfig::restoreDefaults()
{
    values() = AppSettingsValues();
    authTokenOverride().reset();
}

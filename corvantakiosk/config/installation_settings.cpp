/*
 * Builds the installation's settings by laying JSON files over built-in defaults and keeps the
 * result for the whole process. The first call of current() reads the files in the order of
 * searchPaths, merges each over the result so far, and passes the payload limit on to the platform
 * layer. Each call then checks that the required keys have values and raises InstallationError if
 * one is empty. setCurrent puts settings in force without reading files, and reset makes the next
 * current() read them again.
 */
#include "corvantakiosk/config/installation_settings.h"

#include "corvantakiosk/storage/records_diag.h"

#include "core_package/json/json_cast.h"
#include "platform/async/reply_wait.h"
#include "platform/folders/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace core::json;

namespace {

// Empty until the first load or setCurrent; current() takes emptiness as the sign that the files
// must be read.
std::optional<InstallationSettings> &settingsInForce()
{
    static std::optional<InstallationSettings> settings;
    return settings;
}

QString &assetsFolderSetting()
{
    static QString folder;
    return folder;
}

// A missing key leaves the target alone. An empty text is a valid value and replaces an earlier
// one, so a later file can blank a required key and make current() raise. A value of another kind
// keeps the target and adds the key to the problems, which may be null when the caller does not
// want them.
void mergeText(QString &target, const Json &map, std::string_view key, QStringList *problems)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return;
    if (value->is_string())
        target = textOf(*value);
    else if (problems)
        problems->append(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// Merges region by region instead of replacing the map: a file giving only "in" under
// "support_emails" leaves the "co.uk" address as it was. A region not yet in the map is added.
void mergeRegional(
    QMap<QString, QString> &target, const Json &map, std::string_view key, QStringList *problems)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return;
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (!value->is_object()) {
        if (problems)
            problems->append(name);
        return;
    }
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (it.value().is_string())
            target[toQString(it.key())] = textOf(it.value());
        else if (problems)
            problems->append(name + QLatin1Char('.') + toQString(it.key()));
    }
}

// Takes whole numbers above 0. With 0, -5 or 1.5 the target keeps its value and the key is
// reported. It also serves the menu page concurrency, which must be at least 1 in the same way.
void mergeByteCount(qint64 &target, const Json &map, std::string_view key, QStringList *problems)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return;
    if (value->is_number_integer() && value->get<qint64>() > 0)
        target = value->get<qint64>();
    else if (problems)
        problems->append(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// A whole number that may be 0.
void mergeCount(qint64 &target, const Json &map, std::string_view key, QStringList *problems)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return;
    if (value->is_number_integer() && value->get<qint64>() >= 0)
        target = value->get<qint64>();
    else if (problems)
        problems->append(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// Gives nothing for a file that cannot be used, so one bad file does not stop the others from
// being read. A file that does not exist is passed over silently, because each place is optional;
// an unreadable or malformed one is noted in the diagnostics.
std::optional<Json> readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        recordsDiag(
            QStringLiteral("[Installation] Cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const auto value = tryParse(file.readAll());
    // An array or a bare value can be valid JSON too, but the merge looks keys up by name and
    // needs an object.
    if (!value || !value->is_object()) {
        recordsDiag(QStringLiteral("[Installation] %1 is not a JSON object - skipped").arg(path));
        return std::nullopt;
    }
    return value;
}

InstallationSettings loadFromFiles()
{
    InstallationSettings settings = InstallationSettings::defaults();
    for (const QString &path : InstallationSettings::searchPaths()) {
        const auto map = readFile(path);
        if (!map)
            continue;
        QStringList problems;
        // The result so far is the base of the next merge, so the last file that gives a key wins:
        // with "max_payload_bytes" 1000 in the first file and 2000 in the third, 2000 stays. Keys
        // that a later file leaves out keep their earlier values.
        settings = InstallationSettings::merged(settings, *map, &problems);
        recordsDiag(QStringLiteral("[Installation] Settings read from %1").arg(path));
        if (!problems.isEmpty())
            recordsDiag(QStringLiteral("[Installation] Keys of the wrong kind ignored in %1: %2")
                            .arg(path, problems.join(QStringLiteral(", "))));
    }
    return settings;
}

} // namespace

// The starting point of every load. None of the required keys is given a value here; they have to
// come from a file or from setCurrent.
InstallationSettings InstallationSettings::defaults()
{
    InstallationSettings s;
    s.regionDomain = QStringLiteral("in");
    // The "in" entries of the regional maps matter beyond their own region, as forRegion falls
    // back to them.
    s.productionApiBaseUrls = {
        {QStringLiteral("in"), QStringLiteral("https://api.in.corvanta.example/api")},
        {QStringLiteral("co.uk"), QStringLiteral("https://api.uk.corvanta.example/api")},
    };
    s.stagingApiBaseUrl = QStringLiteral("https://staging-api.corvanta.example/api");
    s.updateServerUrl = QStringLiteral("https://updates.corvanta.example");
    s.defaultMqttBrokerHost = QStringLiteral("mqtt.corvanta.example");
    s.supportEmails = {
        {QStringLiteral("in"), QStringLiteral("support.in@corvanta.example")},
        {QStringLiteral("co.uk"), QStringLiteral("support.uk@corvanta.example")},
    };
    s.supportPhones = {
        {QStringLiteral("in"), QStringLiteral("+91 80 4000 0000")},
        {QStringLiteral("co.uk"), QStringLiteral("+44 20 7946 0000")},
    };
    s.aboutFallbackSupportEmail = QStringLiteral("support@corvanta.example");
    s.secureStorageBackend = QStringLiteral("auto");
    s.keychainService = QStringLiteral("corvanta-kiosk");
    s.reachabilityPrimaryEndpoint = QStringLiteral("8.8.8.8:53");
    s.reachabilitySecondaryEndpoint = QStringLiteral("1.1.1.1:80");
    s.reachabilityLookupHost = QStringLiteral("example.com");
    s.qrProbeHost = QStringLiteral("example.com");
    s.qrDemoPayee = QStringLiteral("kiosk.demo@upi");
    return s;
}

// The order is tied to the array in missingKeys, which pairs keys and fields by index.
const QStringList &InstallationSettings::requiredKeys()
{
    static const QStringList keys {
        QStringLiteral("api_key"),
        QStringLiteral("payment_update_token"),
        QStringLiteral("mqtt_fallback_username"),
        QStringLiteral("mqtt_fallback_password"),
        QStringLiteral("staff_fallback_pin"),
    };
    return keys;
}

QStringList InstallationSettings::missingKeys(const InstallationSettings &settings)
{
    // Entry i must be the field of requiredKeys().at(i). A key added there needs its field at the
    // same position here, or the wrong key is reported or the loop reads past the end of the
    // array.
    const QString *values[] = {
        &settings.apiKey,
        &settings.paymentUpdateToken,
        &settings.mqttFallbackUsername,
        &settings.mqttFallbackPassword,
        &settings.staffFallbackPin,
    };
    QStringList missing;
    for (qsizetype i = 0; i < requiredKeys().size(); ++i) {
        if (values[i]->isEmpty())
            missing.append(requiredKeys().at(i));
    }
    return missing;
}

namespace {

// Names the keys but not their values, so the message can be logged without showing tokens or
// passwords. One key gives 'Installation setting "api_key" missing or empty', several are joined
// by commas, and the wording follows the number.
QString missingKeysMessage(const QStringList &keys)
{
    QStringList quoted;
    for (const QString &key : keys)
        quoted.append(QLatin1Char('"') + key + QLatin1Char('"'));
    return (keys.size() == 1 ? QStringLiteral("Installation setting ")
                             : QStringLiteral("Installation settings "))
        + quoted.join(QStringLiteral(", "))
        + QStringLiteral(" missing or empty: the program has no value of its own; give ")
        + (keys.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
        + QStringLiteral(" in ") + QString::fromLatin1(InstallationSettings::kFileName);
}

} // namespace

// Keeps the list beside the text, so that a handler can use the key names without taking the
// message apart.
InstallationError::InstallationError(const QStringList &missingKeys)
    : std::runtime_error(missingKeysMessage(missingKeys).toStdString())
    , m_missing(missingKeys)
{ }

// Works on a copy, so the base is unchanged. Each key is judged by itself: one of the wrong kind
// keeps the base's value and the rest still apply. A setting without a line here cannot be changed
// from a file. Whether required keys are filled is left to current(), since a single file may hold
// just some of them.
InstallationSettings InstallationSettings::merged(
    const InstallationSettings &base, const Json &map, QStringList *problems)
{
    InstallationSettings s = base;
    mergeText(s.regionDomain, map, "region_domain", problems);
    mergeText(s.apiKey, map, "api_key", problems);
    mergeText(s.paymentUpdateToken, map, "payment_update_token", problems);
    mergeText(s.authToken, map, "auth_token", problems);
    mergeText(s.mqttFallbackUsername, map, "mqtt_fallback_username", problems);
    mergeText(s.mqttFallbackPassword, map, "mqtt_fallback_password", problems);
    mergeText(s.staffFallbackPin, map, "staff_fallback_pin", problems);
    mergeRegional(s.productionApiBaseUrls, map, "production_api_base_urls", problems);
    mergeText(s.stagingApiBaseUrl, map, "staging_api_base_url", problems);
    mergeText(s.updateServerUrl, map, "update_server_url", problems);
    mergeText(s.defaultMqttBrokerHost, map, "default_mqtt_broker_host", problems);
    mergeRegional(s.supportEmails, map, "support_emails", problems);
    mergeRegional(s.supportPhones, map, "support_phones", problems);
    mergeText(s.aboutFallbackSupportEmail, map, "about_fallback_support_email", problems);
    mergeText(s.updatePublicKey, map, "update_public_key", problems);
    mergeText(s.directionsServiceHost, map, "directions_service_host", problems);
    mergeText(s.mapServiceKey, map, "map_service_key", problems);
    mergeText(s.mapSearchHost, map, "map_search_host", problems);
    mergeText(s.secureStorageBackend, map, "secure_storage_backend", problems);
    mergeText(s.keychainService, map, "keychain_service", problems);
    mergeText(s.reachabilityPrimaryEndpoint, map, "reachability_primary_endpoint", problems);
    mergeText(s.reachabilitySecondaryEndpoint, map, "reachability_secondary_endpoint", problems);
    mergeText(s.reachabilityLookupHost, map, "reachability_lookup_host", problems);
    mergeText(s.qrProbeHost, map, "qr_probe_host", problems);
    mergeText(s.qrDemoPayee, map, "qr_demo_payee", problems);
    mergeByteCount(s.maxPayloadBytes, map, "max_payload_bytes", problems);
    mergeByteCount(s.menuPageConcurrency, map, "menu_page_concurrency", problems);
    mergeCount(s.menuFreshnessMs, map, "menu_freshness_ms", problems);
    return s;
}

// An unknown region gets the entry of "in": with the default support phones, "fr" gives "+91 80
// 4000 0000". If the map has no "in" either, the result is an empty text.
QString InstallationSettings::forRegion(
    const QMap<QString, QString> &byRegion, const QString &region)
{
    const auto it = byRegion.constFind(region);
    if (it != byRegion.constEnd())
        return *it;
    return byRegion.value(QStringLiteral("in"));
}

// The reference points into the shared static, so setCurrent changes what it shows and reset ends
// its life; copy what must outlast either.
const InstallationSettings &InstallationSettings::current()
{
    auto &settings = settingsInForce();
    if (!settings) {
        settings = loadFromFiles();
        // Done once per load, so the platform's input limit matches the settings before any caller
        // receives them.
        platform::setMaxInputBytes(settings->maxPayloadBytes);
    }
    // Checked on each call and after storing, so settings given to setCurrent are held to the same
    // rule. After a failure the loaded values stay, and later calls raise again without rereading
    // the files until reset or setCurrent.
    if (const QStringList missing = missingKeys(*settings); !missing.isEmpty())
        throw InstallationError(missing);
    return *settings;
}

// Replaces the settings whole, without merging the defaults or the files. Missing keys are not
// noticed here but at the next current().
void InstallationSettings::setCurrent(const InstallationSettings &settings)
{
    settingsInForce() = settings;
    platform::setMaxInputBytes(settings.maxPayloadBytes);
}

// Drops only the loaded settings; the assets folder stays, and the platform keeps its input limit
// until the next load or setCurrent.
void InstallationSettings::reset()
{
    settingsInForce().reset();
}

// Affects the search for the first settings file, so it must come before the first current(), or
// be followed by reset, to count. An empty text brings back the default folder.
void InstallationSettings::setAssetsFolder(const QString &folder)
{
    assetsFolderSetting() = folder;
}

QString InstallationSettings::assetsFolder()
{
    if (!assetsFolderSetting().isEmpty())
        return assetsFolderSetting();
    // The program's folder is known only once the application object exists; before that the
    // working folder stands in, so an early call can give a different path.
    const QString programFolder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QDir::currentPath();
    return programFolder + QStringLiteral("/data/app_assets");
}

// The order is the precedence, lowest first: the file shipped with the assets, the one in the
// application-support folder, then the one named by the environment variable. Paths are listed
// whether or not a file is there.
QStringList InstallationSettings::searchPaths()
{
    QStringList paths;
    const QString name = QString::fromLatin1(kFileName);
    paths.append(QDir(assetsFolder()).filePath(name));
    // Without this folder the other two places still count, so the failure is noted and the search
    // goes on.
    try {
        paths.append(QDir(platform::AppFolders::applicationSupport()).filePath(name));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[Installation] No application-support folder: %1")
                        .arg(QString::fromUtf8(error.what())));
    }
    const QString explicitFile = qEnvironmentVariable("KIOSK_INSTALLATION_FILE");
    if (!explicitFile.isEmpty())
        paths.append(explicitFile);
    return paths;
}

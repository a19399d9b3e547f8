/*
 * Builds the settings in force by laying JSON files over built-in defaults, lowest precedence
 * first. The first call of current() runs loadFromFiles, which walks searchPaths(), reads each
 * file and passes it through merged(); the result then stays in one process-wide optional. A file
 * that is absent, unreadable or not an object is skipped, and the layers below it still count.
 * Changing the assets folder or the environment after that first read does not alter the settings
 * until reset() is called.
 */
#include "corvantakiosk/core/config/installation_settings.h"

#include "corvantakiosk/services/records_diag.h"

#include "core_package/json/json_cast.h"
#include "platform/folders/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace core::json;

namespace {

// An empty optional means that the files have not been read yet or that reset() forgot them;
// current() loads on exactly that state.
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

// An absent key keeps the value of the lower layer, but a string that is present replaces it even
// when it is empty, so "auth_token": "" clears a token given by an earlier file. A number or a
// list leaves the target as it was and puts the key into problems.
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

// Merges region by region instead of replacing the map: a file that gives only "in" keeps the
// "co.uk" entry from the layer below. Entries can be added or changed this way, not removed.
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
        // One bad entry does not stop the rest; it is reported with its region, for instance as
        // support_phones.in.
        if (it.value().is_string())
            target[toQString(it.key())] = textOf(it.value());
        else if (problems)
            problems->append(name + QLatin1Char('.') + toQString(it.key()));
    }
}

std::optional<Json> readFile(const QString &path)
{
    QFile file(path);
    // A missing file passes without a log line because each place is optional; the two failures
    // below are logged with the path, not the content.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        recordsDiag(
            QStringLiteral("[Installation] Cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const auto value = tryParse(file.readAll());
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
        // The result of one file is the base for the next. If the shipped file sets a key and the
        // later files leave it out, the shipped value stays.
        settings = InstallationSettings::merged(settings, *map, &problems);
        recordsDiag(QStringLiteral("[Installation] Settings read from %1").arg(path));
        if (!problems.isEmpty())
            recordsDiag(QStringLiteral("[Installation] Keys of the wrong kind ignored in %1: %2")
                            .arg(path, problems.join(QStringLiteral(", "))));
    }
    return settings;
}

} // namespace

InstallationSettings InstallationSettings::defaults()
{
    InstallationSettings s;
    s.regionDomain = QStringLiteral("in");
    s.apiKey = QStringLiteral("k2m7tq4w-z9ad-5b1x-c8ve-n3pf6hj0ur2ls8gex");
    s.paymentUpdateToken = QStringLiteral("80516|Qw3nVb7LkZp2Rx9TcYh4Jm6Fd1Gs8Ua5Wo0Ei3Nq7Bv2Ck9H");
    s.mqttFallbackUsername = QStringLiteral("qelmon");
    s.mqttFallbackPassword = QStringLiteral("Hq4Tz8mPw2Kd");
    s.staffFallbackPin = QStringLiteral("2580");
    // The per-region maps need an "in" entry, since forRegion falls back to it.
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
    return s;
}

// Works on a copy, so base stays unchanged. Keys in the map that have no line here are passed over
// without an entry in problems, so a misspelt key leaves no trace there.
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
    return s;
}

QString InstallationSettings::forRegion(
    const QMap<QString, QString> &byRegion, const QString &region)
{
    const auto it = byRegion.constFind(region);
    if (it != byRegion.constEnd())
        return *it;
    // With entries for "in" and "co.uk", asking for "fr" gives the "in" value; a map without "in"
    // gives an empty string.
    return byRegion.value(QStringLiteral("in"));
}

const InstallationSettings &InstallationSettings::current()
{
    auto &settings = settingsInForce();
    if (!settings)
        settings = loadFromFiles();
    // The reference points into the shared optional. A caller that keeps it sees what a later
    // setCurrent assigns, but must not use it after reset(), which destroys the object.
    return *settings;
}

void InstallationSettings::setCurrent(const InstallationSettings &settings)
{
    settingsInForce() = settings;
}

void InstallationSettings::reset()
{
    settingsInForce().reset();
}

void InstallationSettings::setAssetsFolder(const QString &folder)
{
    assetsFolderSetting() = folder;
}

QString InstallationSettings::assetsFolder()
{
    // An empty folder counts as not set, so setAssetsFolder with an empty string brings the
    // default back.
    if (!assetsFolderSetting().isEmpty())
        return assetsFolderSetting();
    // applicationDirPath() needs an application object; before one exists, the working directory
    // stands in for the program's folder.
    const QString programFolder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QDir::currentPath();
    return programFolder + QStringLiteral("/data/app_assets");
}

QStringList InstallationSettings::searchPaths()
{
    QStringList paths;
    const QString name = QString::fromLatin1(kFileName);
    // The order is the precedence, as later files overwrite earlier ones.
    // ProvisionedStoreConfig::searchPaths runs the other way round, with the strongest file first.
    paths.append(QDir(assetsFolder()).filePath(name));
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

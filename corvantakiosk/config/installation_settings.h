#pragma once

#include "core_package/json/json_value.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <stdexcept>

// An installation whose files lack a value that only the installation can give (a key or a
// credential). The message names the missing keys and the file to add them to, never a value.
class InstallationError : public std::runtime_error
{
public:
    explicit InstallationError(const QStringList &missingKeys);
    const QStringList &missingKeys() const { return m_missing; }

private:
    QStringList m_missing;
};

// Values that identify or authenticate this installation, or that point it at its servers.
// They are settings of the installation, never built into the program: the shipped file
// (data/app_assets/installation.json) holds the defaults, a file of the same name in the
// application-support folder overrides them key by key, and KIOSK_INSTALLATION_FILE names a
// last file on top (tools and tests). The result is read once per process and never logged;
// diagnostics name files and keys, never values.
//
// The secrets (requiredKeys()) have no value in the program at all: when the files leave one of
// them out or empty, current() raises InstallationError naming it, and start-up ends there.
struct InstallationSettings
{
    using Json = core::json::Json;

    // Region of the installation, as its domain suffix: "in" (default) or "co.uk".
    QString regionDomain;
    // Secrets.
    QString apiKey; // sent as "x-api-key"
    QString paymentUpdateToken; // bearer token of the payment-status update
    QString authToken; // bearer token of the kitchens and offers calls; empty unless configured
    QString mqttFallbackUsername;
    QString mqttFallbackPassword;
    QString staffFallbackPin; // four digits; accepted while the store record has no admin PIN
    // Addresses and contacts; the per-region ones are keyed by region domain.
    QMap<QString, QString> productionApiBaseUrls;
    QString stagingApiBaseUrl;
    QString updateServerUrl;
    QString defaultMqttBrokerHost;
    QMap<QString, QString> supportEmails;
    QMap<QString, QString> supportPhones;
    QString aboutFallbackSupportEmail;
    QString updatePublicKey; // Ed25519, Base64; empty: no download verifies
    QString directionsServiceHost;
    QString mapServiceKey;
    QString mapSearchHost;
    // Secure storage: "auto" (Secret Service when reachable, else the owner-only file),
    // "keychain" or "file"; and the service name of the keychain entries.
    QString secureStorageBackend;
    QString keychainService;
    // Where the reachability probe knocks: two TCP endpoints ("address:port") and a host name
    // to look up when neither answers.
    QString reachabilityPrimaryEndpoint;
    QString reachabilitySecondaryEndpoint;
    QString reachabilityLookupHost;
    // The host name the QR payment dialog looks up before asking for a code (a well-known
    // public host on a real installation), and the payee of the demo build's payment link.
    QString qrProbeHost;
    QString qrDemoPayee;
    // The most bytes a back-office reply or a pushed message may bring; larger ones are refused
    // before anything reads them.
    qint64 maxPayloadBytes = 64 * 1024 * 1024;
    // How many menu pages are fetched at a time once the first page tells how many there are.
    qint64 menuPageConcurrency = 4;
    // How long a downloaded menu (and its category list and the branch) is handed to further
    // callers instead of a new download, in milliseconds ("menu_freshness_ms"); calls that
    // overlap a download always share it. The start-up screen, the offers' catalogue and the
    // menu page asking within moments of each other get one download.
    qint64 menuFreshnessMs = 5000;

    // The program's own values: addresses and choices, never a secret (those stay empty).
    static InstallationSettings defaults();
    // The keys that the installation files must give, with a value that is not empty.
    static const QStringList &requiredKeys();
    // The required keys that `settings` holds no value for, in the order of requiredKeys().
    static QStringList missingKeys(const InstallationSettings &settings);
    // `base` with every key of `map` that holds a value of the right kind laid over it. Keys of
    // the wrong kind are skipped and named in `problems` (never their values).
    static InstallationSettings merged(
        const InstallationSettings &base, const Json &map, QStringList *problems = nullptr);

    // The region's entry of a per-region map; the "in" entry for a region not listed.
    static QString forRegion(const QMap<QString, QString> &byRegion, const QString &region);

    // The settings in force, read from the files on first use. Raises InstallationError while
    // a required key has no value.
    static const InstallationSettings &current();
    // Tests and tools: replace the settings in force, or forget them so the next current()
    // reads the files again.
    static void setCurrent(const InstallationSettings &settings);
    static void reset();

    // Where the shipped installation files lie; by default data/app_assets beside the program.
    static void setAssetsFolder(const QString &folder);
    static QString assetsFolder();
    // The installation files, lowest precedence first, whether or not they exist.
    static QStringList searchPaths();

    static constexpr const char *kFileName = "installation.json";
};

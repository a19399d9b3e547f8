/*
 * Answers each setting from the environment file first and falls back to the installation settings
 * or a fixed text. The build environment is a separate process-wide value, changed through
 * setEnvironment, that picks between production and staging addresses and between the update
 * feeds. Nothing is cached here, so a change of environment, file or installation shows at the
 * next read.
 */
#include "corvantakiosk/config/environment_config.h"

#include "corvantakiosk/config/installation_settings.h"

#include "core_package/json/number_parse.h"
#include "platform/env/dotenv.h"

#include <limits>

namespace {

// Development is in force until setEnvironment is called, so an earlier read gets the staging
// address and the development feed.
Environment &environmentInForce()
{
    static Environment environment = Environment::development;
    return environment;
}

// The fallback is used only when the key is absent. Callers compute it before the call, so a
// fallback from InstallationSettings needs complete installation settings even if the file has the
// key.
QString envValue(const char *key, const QString &fallback)
{
    return platform::DotEnv::instance().maybeGet(QString::fromLatin1(key)).value_or(fallback);
}

} // namespace

Environment EnvironmentConfig::currentEnvironment()
{
    return environmentInForce();
}

void EnvironmentConfig::setEnvironment(Environment environment)
{
    environmentInForce() = environment;
}

QString EnvironmentConfig::regionDomain()
{
    return InstallationSettings::current().regionDomain;
}

QString EnvironmentConfig::apiBaseUrl()
{
    // Checked before the installation is touched, so an address in the file works for every
    // environment and region.
    if (auto fromFile = platform::DotEnv::instance().maybeGet(QStringLiteral("API_BASE_URL")))
        return *fromFile;
    const InstallationSettings &installation = InstallationSettings::current();
    if (currentEnvironment() == Environment::production)
        return InstallationSettings::forRegion(installation.productionApiBaseUrls, regionDomain());
    // Development and qa share this one address, whatever the region.
    return installation.stagingApiBaseUrl;
}

// This is the file's own text; it is not tied to setEnvironment, and the two can differ.
QString EnvironmentConfig::environmentName()
{
    return envValue("ENVIRONMENT", QStringLiteral("development")).toUpper();
}

QString EnvironmentConfig::mqttBrokerHost()
{
    return envValue("MQTT_BROKER_HOST", InstallationSettings::current().defaultMqttBrokerHost);
}

int EnvironmentConfig::mqttPort()
{
    const auto port = core::json::parseInteger(envValue("MQTT_PORT", QStringLiteral("1883")));
    // The parsed number is wider than int, so the range is checked before the narrowing cast:
    // "3000000000" exceeds 2147483647 and gives 1883 rather than a wrapped number.
    if (!port || *port < std::numeric_limits<int>::min() || *port > std::numeric_limits<int>::max())
        return 1883;
    return int(*port);
}

QString EnvironmentConfig::mqttUsername()
{
    return envValue("MQTT_USERNAME", InstallationSettings::current().mqttFallbackUsername);
}

QString EnvironmentConfig::mqttPassword()
{
    return envValue("MQTT_PASSWORD", InstallationSettings::current().mqttFallbackPassword);
}

QString EnvironmentConfig::branchId()
{
    return envValue("BRANCH_ID", QStringLiteral("1"));
}

QString EnvironmentConfig::deviceType()
{
    return envValue("DEVICE_TYPE", QStringLiteral("pos"));
}

// Values such as "1" or "yes" count as false.
bool EnvironmentConfig::isDebugMode()
{
    return envValue("DEBUG_MODE", QStringLiteral("false")).toLower() == QLatin1String("true");
}

QString EnvironmentConfig::supportEmail()
{
    return InstallationSettings::forRegion(
        InstallationSettings::current().supportEmails, regionDomain());
}

QString EnvironmentConfig::supportPhone()
{
    return InstallationSettings::forRegion(
        InstallationSettings::current().supportPhones, regionDomain());
}

QString EnvironmentConfig::updateAppcastUrl()
{
    const QString server = InstallationSettings::current().updateServerUrl;
    switch (currentEnvironment()) {
    case Environment::production:
        return server + QStringLiteral("/releases/kiosk-app/windows/appcast_windows.xml");
    case Environment::qa:
        return server + QStringLiteral("/releases/kiosk-app/windows/qa/appcast_windows.xml");
    case Environment::development:
        break;
    }
    return server + QStringLiteral("/releases/kiosk-app/windows/dev/appcast_windows.xml");
}

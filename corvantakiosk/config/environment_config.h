#pragma once

#include "corvantakiosk/config/environment.h"

#include <QString>

// Values of the environment file and the addresses that depend on the build environment and
// the installation's region. A static holder: never instantiated. Each value is computed when
// read; a value that reads the environment file raises platform::NotInitializedError while no
// file has been loaded.
class EnvironmentConfig
{
public:
    EnvironmentConfig() = delete;

    static Environment currentEnvironment();
    static void setEnvironment(Environment environment); // start-up selects production

    // The installation's region as its domain suffix ("in" or "co.uk").
    static QString regionDomain();

    // "API_BASE_URL" verbatim; when absent the region's production address in production,
    // else the staging address.
    static QString apiBaseUrl();
    static QString environmentName(); // "ENVIRONMENT" upper-cased, default "DEVELOPMENT"
    static QString mqttBrokerHost(); // "MQTT_BROKER_HOST", default the installation's broker
    static int mqttPort(); // "MQTT_PORT" as an integer; 1883 when absent or not an integer
    static QString mqttUsername(); // "MQTT_USERNAME", default the installation's fallback user
    static QString mqttPassword(); // "MQTT_PASSWORD", default the installation's fallback password
    static QString branchId(); // "BRANCH_ID", default "1"; echoed at start-up only
    static QString deviceType(); // "DEVICE_TYPE", default "pos"; echoed at start-up only
    static bool isDebugMode(); // "DEBUG_MODE" equal to "true" in any letter case

    // Installation values of the region; they do not read the environment file.
    static QString supportEmail();
    static QString supportPhone();
    static QString updateAppcastUrl(); // the update feed of the current environment
};

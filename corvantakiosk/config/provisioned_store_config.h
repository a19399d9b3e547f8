#pragma once

#include "corvantakiosk/models/store_info.h"

#include "core_package/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

// The provisioned store configuration (which tenant, branch and device this kiosk is) arrives
// as an installation file, "store_config.json", holding the store record's JSON form. The
// first file found is used: KIOSK_STORE_CONFIG_FILE, then the application-support folder, then
// the shipped assets folder (see InstallationSettings::assetsFolder).
class ProvisionedStoreConfig
{
public:
    ProvisionedStoreConfig() = delete;

    static constexpr const char *kFileName = "store_config.json";

    // The candidate files, highest precedence first.
    static QStringList searchPaths();
    // The first existing file, or empty text.
    static QString locate();
    // The record's JSON map; none when no file is provisioned. Raises core::json::JsonFormatError
    // when the file cannot be read or is not a JSON object (its text is never echoed).
    static std::optional<core::json::Json> readJson();
    // The record; none when no file is provisioned. Raises as readJson and as StoreInfo::fromJson.
    static std::optional<StoreInfo> load();
};

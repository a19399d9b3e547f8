/*
 * Defines the logging categories and picks one for a source file from its path. areaOfSourceFile
 * filters out null and empty paths, then a scan of a fixed table returns the category of the first
 * fragment found in the path, or the general category when none matches. The table's order is
 * therefore part of the behaviour.
 */
#include "core_package/logging/log_categories.h"

#include <cstring>

namespace core {

// Each macro defines a function that returns a reference to a category object lasting as long as
// the program, so callers may keep the references handed out below.
Q_LOGGING_CATEGORY(lcKiosk, "kiosk")
Q_LOGGING_CATEGORY(lcStartup, "kiosk.startup")
Q_LOGGING_CATEGORY(lcConfig, "kiosk.config")
Q_LOGGING_CATEGORY(lcRecords, "kiosk.records")
Q_LOGGING_CATEGORY(lcStore, "kiosk.store")
Q_LOGGING_CATEGORY(lcSync, "kiosk.sync")
Q_LOGGING_CATEGORY(lcNetwork, "kiosk.network")
Q_LOGGING_CATEGORY(lcApi, "kiosk.api")
Q_LOGGING_CATEGORY(lcMqtt, "kiosk.mqtt")
Q_LOGGING_CATEGORY(lcPrinting, "kiosk.printing")
Q_LOGGING_CATEGORY(lcUi, "kiosk.ui")
Q_LOGGING_CATEGORY(lcUpdater, "kiosk.updater")
Q_LOGGING_CATEGORY(lcLog, "kiosk.log")
Q_LOGGING_CATEGORY(lcLogFile, "kiosk.logfile")
Q_LOGGING_CATEGORY(lcPlatform, "kiosk.platform")

namespace {

// Pairs a path fragment with the category's accessor function. Holding the function instead of the
// object means that building the table creates no category; each is made when first asked for.
struct AreaOfPath
{
    const char *fragment;
    const QLoggingCategory &(*area)();
};

// Path fragments in the order they are tried: the first one the file's path contains wins,
// so a file is matched before its folder.
const AreaOfPath kAreas[] = {
    {"services/app_logger", lcLog},
    {"services/log_uploader", lcLog},
    {"services/mqtt", lcMqtt},
    {"services/sync_service", lcSync},
    {"services/network_connectivity", lcNetwork},
    {"services/internet_service", lcNetwork},
    {"services/api_", lcApi},
    {"services/backend_", lcApi},
    {"services/availability_check", lcApi},
    {"services/offers_service", lcApi},
    {"services/table_info_service", lcApi},
    {"services/printer_service", lcPrinting},
    {"providers/", lcPrinting},
    {"thermal_printing/", lcPrinting},
    {"corvantakiosk/services/", lcConfig},
    {"corvantakiosk/storage/", lcConfig},
    {"corvantakiosk/config/", lcConfig},
    {"corvantakiosk/models/", lcRecords},
    {"core_package/models/", lcRecords},
    {"core_package/json/", lcRecords},
    {"kioskjson/", lcRecords},
    {"core_package/services/", lcStore},
    {"common/updater/", lcUpdater},
    {"common/platform_updater", lcUpdater},
    {"common/UpdateDialog", lcUpdater},
    {"corvantakiosk/main/", lcStartup},
    {"core/setup_dependencies", lcStartup},
    {"core/my_app", lcStartup},
    {"common/error_guard", lcStartup},
    {"utils/qml_module", lcUi},
    {"corvantakiosk/utils/", lcStartup},
    {"views/", lcUi},
    {"view_models/payment_service", lcConfig},
    {"view_models/", lcUi},
    {"common/", lcUi},
    {"core/", lcUi},
    {"Corvanta/", lcUi}, // the QML module's own files
    {"platform/", lcPlatform},
    {"host/", lcPlatform},
};

// The match is case-sensitive, may start anywhere in the path and expects forward slashes. A path
// with "common/updater/" gives lcUpdater only because that entry stands before the broader
// "common/", so a new specific fragment must go above any wider one that also matches.
const QLoggingCategory &lookUp(const char *file)
{
    for (const AreaOfPath &entry : kAreas) {
        if (std::strstr(file, entry.fragment))
            return entry.area();
    }
    return lcKiosk();
}

} // namespace

// The null test must come first, since std::strstr needs a real string. Qt passes a null file name
// when message context is compiled out, as it is by default in release builds.
const QLoggingCategory &areaOfSourceFile(const char *file)
{
    return file && *file ? lookUp(file) : lcKiosk();
}

} // namespace core

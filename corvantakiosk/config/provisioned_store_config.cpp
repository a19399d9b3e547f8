/*
 * Finds the one file that says which store this kiosk is, parses it and turns it into a StoreInfo.
 * Control runs from load through readJson and locate to searchPaths, and the first path that
 * exists wins outright: nothing is merged from the others. Having no file is an ordinary outcome,
 * passed up as an empty optional, while an unreadable or malformed file raises an error.
 */
#include "corvantakiosk/config/provisioned_store_config.h"

#include "corvantakiosk/config/installation_settings.h"

#include "core_package/json/json_errors.h"
#include "platform/folders/app_folders.h"

#include <QDir>
#include <QFile>

using namespace core::json;

QStringList ProvisionedStoreConfig::searchPaths()
{
    QStringList paths;
    const QString explicitFile = qEnvironmentVariable("KIOSK_STORE_CONFIG_FILE");
    if (!explicitFile.isEmpty())
        paths.append(explicitFile);
    const QString name = QString::fromLatin1(kFileName);
    try {
        paths.append(QDir(platform::AppFolders::applicationSupport()).filePath(name));
    } catch (const std::exception &) {
        // No application-support folder: only the other places count.
    }
    paths.append(QDir(InstallationSettings::assetsFolder()).filePath(name));
    return paths;
}

QString ProvisionedStoreConfig::locate()
{
    for (const QString &path : searchPaths()) {
        // Existence alone decides: a broken file of higher precedence makes readJson throw instead
        // of falling through to the next place.
        if (QFile::exists(path))
            return path;
    }
    return {};
}

std::optional<Json> ProvisionedStoreConfig::readJson()
{
    const QString path = locate();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw JsonFormatError(QStringLiteral("store configuration %1 cannot be read: %2")
                                  .arg(path, file.errorString()),
            {});
    const auto map = tryParse(file.readAll());
    if (!map || !map->is_object())
        throw JsonFormatError(
            QStringLiteral("store configuration %1 is not a JSON object").arg(path), {});
    return map;
}

std::optional<StoreInfo> ProvisionedStoreConfig::load()
{
    const auto map = readJson();
    if (!map)
        return std::nullopt;
    return StoreInfo::fromJson(*map);
}

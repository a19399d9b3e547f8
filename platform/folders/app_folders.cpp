#include "platform/folders/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace platform {

namespace {

// Without the engine's names the standard locations would follow the executable's name;
// tools and tests that never start an engine still share the kiosk's folders this way.
void ensureNames()
{
    if (QCoreApplication::organizationName().isEmpty()) {
        QCoreApplication::setOrganizationName(QStringLiteral("Tavoni"));
        QCoreApplication::setApplicationName(QStringLiteral("corvantakiosk"));
    }
}

QString ensureFolder(QStandardPaths::StandardLocation location, const char *what)
{
    ensureNames();
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        throw std::runtime_error(std::string("The ") + what + " folder is not available");
    if (!QDir().mkpath(path)) {
        throw std::runtime_error(std::string("The ") + what
            + " folder cannot be created: " + QDir::toNativeSeparators(path).toStdString());
    }
    return QDir::cleanPath(path);
}

} // namespace

namespace AppFolders {

QString applicationSupport()
{
    return ensureFolder(QStandardPaths::AppDataLocation, "application-support");
}

QString documents()
{
    return ensureFolder(QStandardPaths::DocumentsLocation, "documents");
}

QString temporary()
{
    return ensureFolder(QStandardPaths::TempLocation, "temporary");
}

} // namespace AppFolders

} // namespace platform

/*
 * Backs the settings screen: a fixed menu of pages and a controller that tracks which one is open.
 * The selected row indexes the menu's entries, and both the page URL and the title are looked up
 * from it on demand, so the index is the only selection state. Selecting a row stores it, logs it
 * and then signals the change. Leaving the application goes through a process-wide handler when
 * one is set, otherwise it ends the process directly.
 */
#include "corvantakiosk/views/settings/settings_screen_controller.h"

#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/registry/service_registry.h"

#include <cstdlib>
#include <memory>

namespace corvanta {

namespace {

// A page of the application's QML module, by its path inside the module.
QUrl settingsPageUrl(const QString &relativePath)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Corvanta/") + relativePath);
}

SettingsScreenController::ExitHandler &exitHandler()
{
    // A function-local static, created on first use and shared by every controller in the process.
    // It starts empty, which exitApp() takes as "end the process".
    static SettingsScreenController::ExitHandler handler;
    return handler;
}

} // namespace

// The order here is the row order, and rows are what select() takes, so moving an entry changes
// what an index opens. Titles are translated once, at construction; the keys stay the same in
// every language.
SettingsMenuModel::SettingsMenuModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_entries {
          {QStringLiteral("banner"), tr("Banner Settings"), QStringLiteral("image"),
              QStringLiteral("views/settings/BannerSettings.qml")},
          {QStringLiteral("categoryLayout"), tr("Category Layout"), QStringLiteral("view_list"),
              QStringLiteral("views/settings/CategoryLayoutSettings.qml")},
          {QStringLiteral("branchInformation"), tr("Branch Information"), QStringLiteral("store"),
              QStringLiteral("views/settings/BranchInformationScreen.qml")},
          {QStringLiteral("deviceInformation"), tr("Device Information"), QStringLiteral("devices"),
              QStringLiteral("views/settings/DeviceInformationScreen.qml")},
          {QStringLiteral("printerSettings"), tr("Printer Settings"), QStringLiteral("print"),
              QStringLiteral("views/settings/PrinterSettingsScreen.qml")},
          {QStringLiteral("dataSync"), tr("Data Sync"), QStringLiteral("sync"),
              QStringLiteral("views/settings/DataSyncScreen.qml")},
          {QStringLiteral("support"), tr("Support"), QStringLiteral("support_agent"),
              QStringLiteral("views/support/SupportScreen.qml")},
          {QStringLiteral("about"), tr("About"), QStringLiteral("info_outline"),
              QStringLiteral("views/about/AboutApplicationScreen.qml")},
      }
{ }

int SettingsMenuModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children, so a valid parent yields 0.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SettingsMenuModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case TitleRole:
        return entry.title;
    case IconNameRole:
        return entry.iconName;
    case PageRole:
        return settingsPageUrl(entry.page);
    case EntryKeyRole:
        return entry.key;
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsMenuModel::roleNames() const
{
    return {{TitleRole, "title"}, {IconNameRole, "iconName"}, {PageRole, "page"},
        {EntryKeyRole, "entryKey"}};
}

SettingsScreenController::SettingsScreenController(QObject *parent)
    : QObject(parent)
{
    auto &registry = platform::ServiceRegistry::instance();
    // An already registered SettingsController is reused, so reopening the screen does not replace
    // it.
    if (!registry.tryFind<SettingsController>())
        registry.put(std::make_unique<SettingsController>(nullptr), true);
    diag(QStringLiteral("Settings page: ") + selectedTitle());
}

QUrl SettingsScreenController::pageUrl() const
{
    return settingsPageUrl(m_entries.entries().at(m_selectedIndex).page);
}

QString SettingsScreenController::selectedTitle() const
{
    return m_entries.entries().at(m_selectedIndex).title;
}

void SettingsScreenController::select(int index)
{
    // The range check keeps the unchecked `at()` lookups in pageUrl() and selectedTitle() within
    // the list. Choosing the current row again does nothing, so no change is signalled.
    if (index < 0 || index >= m_entries.rowCount() || index == m_selectedIndex)
        return;
    // Stored before the signal, so that a slot reading pageUrl() already gets the new page.
    m_selectedIndex = index;
    diag(QStringLiteral("Settings page: ") + selectedTitle());
    emit selectedIndexChanged();
}

void SettingsScreenController::exitApp()
{
    if (const ExitHandler &handler = exitHandler()) {
        // If the handler returns, so does exitApp(), and the process keeps running.
        handler(0);
        return;
    }
    // Ends the process at once: no destructors, no atexit functions, and no guarantee that
    // buffered output is flushed. Anything that must persist has to be written before this point.
    std::_Exit(0);
}

void SettingsScreenController::setExitHandler(ExitHandler handler)
{
    // Replaces the handler for the whole process; passing an empty one brings back the direct
    // exit.
    exitHandler() = std::move(handler);
}

} // namespace corvanta

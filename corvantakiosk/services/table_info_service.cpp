/*
 * Brings back the kiosk's dining table from stored JSON text once, while the service is being
 * constructed, and fills the members behind the two properties.
 */
#include "corvantakiosk/services/table_info_service.h"

#include "core_package/json/json_value.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/prefs/preferences.h"

namespace corvanta {

TableInfoService::TableInfoService(platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_api(platform::ServiceRegistry::instance().find<ApiService>())
{
    _loadStoredTable();
}

void TableInfoService::_loadStoredTable()
{
    try {
        const std::optional<QString> stored
            = m_preferences.getString(QLatin1String(kTableDetailsKey));
        if (!stored)
            return;
        TableModel table = TableModel::fromJson(core::json::parse(*stored));
        // Both names are copied before the local table is moved from. The members change only
        // after the whole text was read, so damaged text leaves them as they were.
        m_tableName = table.name;
        m_branchName = table.branchName;
        m_table = std::move(table);
        emit tableChanged();
    } catch (...) {
        diag(QStringLiteral("Error loading stored table info: ")
            + describeError(std::current_exception()));
    }
}

} // namespace corvanta

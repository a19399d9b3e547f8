#pragma once

#include "corvantakiosk/models/table_model.h"
#include "platform/registry/service_registry.h"

#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class Preferences;
}

namespace corvanta {

// The dining table this kiosk serves, as an earlier installation left it in the preferences
// under "table_details".
class ApiService;

class TableInfoService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName NOTIFY tableChanged)
    Q_PROPERTY(QString branchName READ branchName NOTIFY tableChanged)
public:
    static constexpr const char *kTableDetailsKey = "table_details";

    // Needs the REST client registered. Loads the stored table; a missing or damaged one
    // leaves no table.
    explicit TableInfoService(platform::Preferences &preferences, QObject *parent = nullptr);

    // The REST client that table calls go through.
    ApiService *api() const { return m_api; }
    const std::optional<TableModel> &table() const { return m_table; }
    QString tableName() const { return m_tableName; }
    QString branchName() const { return m_branchName; }

signals:
    void tableChanged();

private:
    void _loadStoredTable();

    platform::Preferences &m_preferences;
    ApiService *m_api;
    std::optional<TableModel> m_table;
    QString m_tableName;
    QString m_branchName;
};

} // namespace corvanta

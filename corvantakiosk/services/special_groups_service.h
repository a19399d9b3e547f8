#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class DatabaseService;

namespace corvanta {

class SyncService;

// A special group as the menu shows it: a trimmed, non-empty name and at least one product.
struct SpecialGroup
{
    QString id;
    QString name;
    QString description;
    QString image;
    QList<Product> products;
};

// Reads the current branch's stored special groups and gives the ones active now. The groups'
// items are read into products once per stored snapshot (the branch and fetch time of the last
// snapshot read are kept for the whole process), not at every evaluation.
class SpecialGroupsService
{
public:
    // Either may be null: no local store gives no groups, no sync service no server sync.
    SpecialGroupsService(DatabaseService *database, SyncService *sync);

    // The active groups in display order; empty without a local store, a branch, or a
    // snapshot of this branch. Never raises.
    QCoro::Task<QList<SpecialGroup>> loadActive();
    // Has the sync service fetch and store the groups. Never raises.
    QCoro::Task<> sync();

    // A group's items as products, in order; an item that cannot be read is left out.
    static QList<Product> _parseItems(const QList<core::json::Json> &items);

    // Tests: forget the parsed snapshot.
    static void resetCacheForTests();

private:
    DatabaseService *m_database;
    QPointer<SyncService> m_sync;
};

} // namespace corvanta

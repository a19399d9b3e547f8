#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class SyncService;

// The data sync page's state: staff force a full sync of the local store, after which the
// menu that the customer screens show is loaded again, and a notice tells how the sync went.
// It lives as long as its page: a page left while a sync runs shows no notice.
class DataSyncController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
public:
    // Finds the sync service when one is registered.
    explicit DataSyncController(QObject *parent = nullptr);

    bool isSyncing() const { return m_isSyncing; }

    // Starts _triggerSync() without waiting for it; an error raised out of a step reaches the
    // error guard.
    Q_INVOKABLE void triggerSync();
    // Nothing while a sync of this page runs. Otherwise a full sync (a success when no sync
    // service is registered), then the menu's categories, products and menu windows, one
    // after the other whatever the outcome, then the outcome's notice.
    QCoro::Task<> _triggerSync();

signals:
    void isSyncingChanged();

private:
    void setSyncing(bool syncing);

    QPointer<SyncService> m_sync;
    bool m_isSyncing = false;
};

} // namespace corvanta

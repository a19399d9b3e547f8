#pragma once

#include "corvantakiosk/views/demo/demo_outlet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class DatabaseService;

namespace corvanta {

class ApiService;
class SyncService;

// The demo build's first choice: the presenter touches an outlet type, the back-office hands
// out a demo tenant of that type, and the kiosk is set up as that tenant's kiosk (store record,
// signed-out state, app settings, menu) before the attract screen opens. The screen makes one
// controller and it dies with the screen; a selection still running then stops touching it.
class DemoSelectorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel *outlets READ outlets CONSTANT)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(QString preparingType READ preparingType NOTIFY preparingChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
public:
    // The route the start-up screen opens the selector under, as the whole stack: no route of
    // the table.
    static constexpr const char *kRoute = "/demo-selector";

    struct Durations
    {
        std::chrono::milliseconds sessionDeadline {15'000};
    };

    static constexpr const char *kConnectFailed
        = "Could not connect to demo server. Check your internet connection.";

    explicit DemoSelectorController(QObject *parent = nullptr);
    ~DemoSelectorController() override;

    // Process-wide, so that tests can shorten the request of the screens the app root builds.
    static void setDurations(Durations durations);
    static Durations durations();

    QAbstractListModel *outlets() { return &m_outlets; }
    // The outlet logo among the application's assets; empty without an engine.
    static QUrl logoUrl();
    QString preparingType() const { return m_preparingType; }
    bool preparing() const { return !m_preparingType.isEmpty(); }
    QString statusText() const { return m_statusText; }
    QString errorText() const { return m_errorText; }

    // Starts the selection of the outlet type without waiting for it. Unknown types and
    // touches while a type is being prepared do nothing.
    Q_INVOKABLE void selectOutlet(const QString &outletType);

    // The device texts of the demo-session request.
    static QString _deviceName();
    static QString _osInfo();
    // "<version>+<build>" of this build.
    static QString _appVersion();
    // The demo-session request's address for one outlet type.
    static QUrl sessionAddress(const QString &outletType);

    // The whole selection; resolves once the attract screen has been asked for or the failure
    // is shown.
    QCoro::Task<void> _selectOutlet(DemoOutlet outlet);

signals:
    void preparingChanged();
    void statusChanged();
    void errorChanged();

private:
    // Loads the demo tenant's menu into the local store; runs on after the screen is gone,
    // showing its progress while the screen is there.
    static QCoro::Task<void> _prefetchMenu(SyncService *sync, std::shared_ptr<ApiService> api,
        QPointer<DemoSelectorController> screen);
    void _setStatus(const QString &status);
    void setPreparing(const QString &outletType);
    void setError(const QString &error);

    DemoOutletModel m_outlets;
    std::shared_ptr<ApiService> m_api;
    // The permanent registry entries a selection uses, looked up when the screen makes the
    // controller; null when not registered.
    DatabaseService *m_database = nullptr;
    SyncService *m_sync = nullptr;
    QString m_preparingType;
    QString m_statusText;
    QString m_errorText;
};

} // namespace corvanta

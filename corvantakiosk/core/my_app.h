#pragma once

#include "corvantakiosk/common/idle_time_manager.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace corvanta {

// Feeds every pointer press and every pointer move (with a button or finger down) anywhere
// in the window to the idle timer. It only observes: the events still reach the screens.
class PointerActivityFilter : public QObject
{
    Q_OBJECT
public:
    PointerActivityFilter(IdleTimeManager *idle, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<IdleTimeManager> m_idle;
};

// The root of the user interface: it owns the idle timer, watches every touch to keep that
// timer fresh, sets the themes and the route table, and shows the QML root `MyApp.qml`,
// whose first screen is the start-up screen.
class MyApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int printerRevision READ printerRevision NOTIFY rebuilt)
public:
    struct Options
    {
        IdleTimeManager::Durations idle;
        QString initialRoute = QStringLiteral("/splash");
    };

    static constexpr const char *kTitle = "Corvanta Kiosk";

    // The idle timer is made now, with the last activity set to this moment.
    MyApp(platform::Engine *engine, Options options, QObject *parent = nullptr);
    explicit MyApp(platform::Engine *engine, QObject *parent = nullptr);
    ~MyApp() override;

    // Sets the route table, builds the QML root into the engine's view and, once the first
    // frame is drawn, starts the idle timer and reports the printer. Throws when the QML
    // root cannot be built.
    void show();

    // Starts reading the QML root and the screens of `routes` (their imports and compiled
    // code) on the QML engine's loader thread, so that the set-up that runs before `show` on
    // this thread runs beside it; `show` then builds them from what was read. Keep the result
    // until then.
    static std::vector<std::unique_ptr<QQmlComponent>> preload(
        platform::Engine *engine, const QStringList &routes);
    // Resumes once the QML root and the screen of `route` among `reading` are read, or could
    // not be, without holding this thread while the loader thread reads them: building them
    // before then would wait here, and the replies that come in meanwhile would wait too.
    static QCoro::Task<void> untilRead(
        const std::vector<std::unique_ptr<QQmlComponent>> &reading, const QString &route);

    QString title() const { return QString::fromLatin1(kTitle); }
    IdleTimeManager *idleTimeManager() const { return m_idle.get(); }
    QQuickItem *rootItem() const { return m_root; }
    // Counts the printer provider's announced changes; the QML root rebuilds on it.
    int printerRevision() const { return m_printerRevision; }

    // Writes the first connected printer's name, or that none is connected.
    void _checkPrinterStatus();

    // How long the attract screen shows before the heap's free memory is given back.
    static constexpr int kHeapTrimAfterMs = 1000;

signals:
    void rebuilt();
    void firstFrameShown();

private:
    void _afterFirstFrame();
    void _watchPrinterProvider();

    QPointer<platform::Engine> m_engine;
    Options m_options;
    std::unique_ptr<IdleTimeManager> m_idle;
    std::unique_ptr<PointerActivityFilter> m_pointerFilter;
    QPointer<QQuickItem> m_root;
    int m_printerRevision = 0;
    bool m_shown = false;
    // Runs once the attract screen has shown for a while: see _afterFirstFrame().
    QTimer m_heapTrim;
};

} // namespace corvanta

#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QQuickWindow;

namespace platform {

class Navigator;

// A development trace of what the kiosk shows, for benchmarks, start-up diagnostics and the
// screenshot script: appends "<ms> route <name>" at each route change, "<ms> dialog <page
// file>" when a dialog or sheet opens and "<ms> dialog closed" when one closes, and "<ms> frame"
// when the view has drawn the first frame after any of them, followed by "<ms> cpu <process>
// <main>": the processor time the process and its main thread have used so far, in milliseconds
// (how much work the kiosk did to get there, whatever else the machine ran meanwhile). <ms> is
// the system's monotonic clock in milliseconds, the clock that another process on the same
// machine reads too, so the trace can be laid beside the time that process started the kiosk.
// Off unless the environment variable KIOSK_ROUTE_TRACE names a file.
class RouteTrace : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kVariable = "KIOSK_ROUTE_TRACE";

    // Traces the navigator's routes and the view's frames into the file named by
    // KIOSK_ROUTE_TRACE, as a child of the view; does nothing when the variable is empty.
    static void installFromEnvironment(Navigator &navigator, QQuickWindow *view);

    RouteTrace(QString filePath, Navigator &navigator, QQuickWindow *view);
    ~RouteTrace() override;

    // Appends "<ms> <text>" (and then "<ms> frame" at the next frame) to the trace in force;
    // nothing when no trace runs. For states inside a screen that a reader waits for.
    static void note(const QString &text);

private:
    void append(const QString &text);
    void onRouteChanged();
    void onFrameSwapped();

    QFile m_file;
    QPointer<Navigator> m_navigator;
    bool m_frameDue = false;
};

// A development map of what can be pressed, for programs that drive the kiosk from outside
// with synthetic presses: while the view draws, the file named by the environment variable
// KIOSK_ITEM_MAP is kept (replaced whole, at most five times a second) as one line per shown
// item that has an object name or a text: "<x> <y> <width> <height> <enabled>\t<object
// name>\t<text>", the rectangle in screen pixels. Off unless the variable names a file.
class ItemMap : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kVariable = "KIOSK_ITEM_MAP";

    static void installFromEnvironment(QQuickWindow *view);

    ItemMap(QString filePath, QQuickWindow *view);

private:
    void write();

    QString m_filePath;
    QPointer<QQuickWindow> m_view;
    QByteArray m_written;
    bool m_due = false;
};

// A development aid for pictures of screens that no tap reaches yet: once the kiosk first
// shows the attract screen ("/home"), the route named by the environment variable
// KIOSK_OPEN_ROUTE is pushed on top of it, with the JSON value of KIOSK_OPEN_ROUTE_ARGUMENT as
// its argument when that is set. Off unless the variable is set.
class RouteOpener : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kVariable = "KIOSK_OPEN_ROUTE";
    static constexpr const char *kArgumentVariable = "KIOSK_OPEN_ROUTE_ARGUMENT";

    // The argument of KIOSK_OPEN_ROUTE_ARGUMENT; none when it is unset or not JSON.
    static QVariant argumentFromEnvironment();

    // Opens the route of KIOSK_OPEN_ROUTE once, as a child of `parent`; does nothing when
    // the variable is empty.
    static void installFromEnvironment(Navigator &navigator, QObject *parent);

    RouteOpener(QString route, Navigator &navigator, QObject *parent);

private:
    QString m_route;
    QPointer<Navigator> m_navigator;
};

} // namespace platform

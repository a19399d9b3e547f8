// A tiny application module for the host's tests. It puts one item into the view (so that
// the engine draws a first frame) and writes what it saw to the JSON file named by
// KIOSK_TEST_APP_REPORT: its entry arguments, whether the host's window was visible when
// the entry ran, and at the first frame the plugins registered, the window's visibility,
// rectangles and title-bar attribute. KIOSK_TEST_APP_AFTER_FRAME says what to do after the
// first frame: "close" closes the host's window, "exit:<n>" ends the event loop with n.

#include "platform/engine/engine.h"
#include "platform/win32/win32_qt.h"

#include <windows.h>

#include <dwmapi.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

namespace {

nlohmann::ordered_json report;

void writeReport()
{
    QSaveFile file(qEnvironmentVariable("KIOSK_TEST_APP_REPORT"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::WriteOnly))
        return;
    const std::string text = report.dump(2);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.commit();
}

// The host's window: the top of the view's parents.
QWindow *hostWindow(platform::Engine *engine)
{
    QWindow *window = engine->view();
    while (window && window->parent())
        window = window->parent();
    return window;
}

nlohmann::ordered_json rectJson(const RECT &r)
{
    return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

bool anyTopLevelVisible()
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](QWindow *w) { return w->isVisible(); });
}

void recordFirstFrame(platform::Engine *engine)
{
    QWindow *host = hostWindow(engine);
    HWND handle = win32qt::handleFromWindow(host);
    nlohmann::ordered_json frame;
    frame["visible"] = host && host->isVisible();
    nlohmann::ordered_json plugins = nlohmann::ordered_json::array();
    for (const QString &name : engine->registeredPluginNames())
        plugins.push_back(name.toStdString());
    frame["plugins"] = plugins;
    RECT rect {};
    GetWindowRect(handle, &rect);
    frame["windowRect"] = rectJson(rect);
    GetClientRect(handle, &rect);
    frame["clientRect"] = rectJson(rect);
    if (host) {
        const QRect g = host->geometry();
        frame["qtGeometry"]
            = {{"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}};
        frame["devicePixelRatio"] = host->devicePixelRatio();
    }
    const QRect view = engine->view()->geometry();
    frame["viewQtSize"] = {{"width", view.width()}, {"height", view.height()}};
    if (const auto dark = win32qt::windowAttribute(handle, DWMWA_USE_IMMERSIVE_DARK_MODE);
        dark && dark->size() == sizeof(BOOL)) {
        BOOL value = FALSE;
        std::memcpy(&value, dark->data(), sizeof value);
        frame["darkTitleBar"] = value != FALSE;
    } else {
        frame["darkTitleBar"] = nullptr;
    }
    report["firstFrame"] = frame;
    writeReport();
}

void afterFirstFrame(platform::Engine *engine)
{
    const QString action = qEnvironmentVariable("KIOSK_TEST_APP_AFTER_FRAME");
    if (action == QLatin1String("close")) {
        if (QWindow *host = hostWindow(engine))
            host->close();
    } else if (action.startsWith(QLatin1String("exit:"))) {
        QCoreApplication::exit(action.mid(5).toInt());
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int kiosk_app_entry(platform::Engine *engine)
{
    nlohmann::ordered_json arguments = nlohmann::ordered_json::array();
    for (const QString &argument : engine->project().entrypointArguments)
        arguments.push_back(argument.toStdString());
    report["arguments"] = arguments;
    report["visibleAtEntry"] = anyTopLevelVisible();
    report["pluginsAtEntry"] = engine->registeredPluginNames().size();
    writeReport();

    QQmlComponent component(engine->qmlEngine());
    component.setData(
        "import QtQuick\nRectangle { color: \"teal\"; anchors.fill: parent }", QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return 1;
    root->setParent(engine->view());
    root->setParentItem(engine->view()->contentItem());

    QObject::connect(engine, &platform::Engine::firstFrameDrawn, engine, [engine]() {
        recordFirstFrame(engine);
        QTimer::singleShot(0, engine, [engine]() { afterFirstFrame(engine); });
    });
    return 0;
}

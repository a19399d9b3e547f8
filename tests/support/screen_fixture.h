#pragma once

#include "../corvantakiosk/test_folders.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/utils/source_plurals.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/home/home_screen_support.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/quick_items.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

#include <chrono>
#include <memory>

// What every screen test stands on: the real QML offscreen, either the whole application root
// opened on a route (with the controllers the attract screen and the PIN dialog use registered
// as start-up registers them) or one page on its own in a view; and the finding and tapping of
// items by objectName.
class ScreenFixture
{
public:
    platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Call once per test process, before anything asks for a folder.
    static void prepareProcess(const QTemporaryDir &dir)
    {
        useTemporaryAppFolders(dir);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        corvanta::linkQmlModule();
        corvanta::SourcePlurals::install();
    }

    void start(const QString &route = QStringLiteral("/home"))
    {
        using namespace std::chrono_literals;
        registry().reset();
        platform::Preferences::instance().reload();
        StoreInfoManager::clearCaches();
        registry().put(std::make_unique<corvanta::SettingsController>(nullptr), true);
        registry().put(std::make_unique<corvanta::ServiceSelectionController>(nullptr), true);
        pins = registry().put(std::make_unique<corvanta::PinEntryController>(
                                  corvanta::PinEntryController::Durations {150ms}),
            true);
        openApp(route);
    }

    // The application root alone on the route, on whatever the registry holds now.
    void openApp(const QString &route, corvanta::IdleTimeManager::Durations idle = {},
        QSize size = QSize(800, 600))
    {
        engine = std::make_unique<platform::Engine>(platform::EngineProject {});
        QVERIFY(engine->createView(size));
        app = std::make_unique<corvanta::MyApp>(
            engine.get(), corvanta::MyApp::Options {idle, route});
        app->show();
        engine->view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine->view()));
    }

    // The engine and the view that load() shows pages in; made by the first load() when not
    // before. Make them first where a test installs platform channels (the engine sets up its
    // own).
    bool openView(QSize size = QSize(800, 600), const platform::EngineProject &project = {})
    {
        if (engine)
            return true;
        engine = std::make_unique<platform::Engine>(project);
        return engine->createView(size);
    }

    // One page on its own, in a view of the given size; null when it does not load.
    QQuickItem *load(const QString &file, QSize size = QSize(800, 600),
        const platform::EngineProject &project = {})
    {
        if (!openView(size, project))
            return nullptr;
        auto *view = qobject_cast<QQuickView *>(engine->view());
        view->resize(size);
        view->setSource(corvanta::AppRoutes::screenUrl(file));
        if (view->status() != QQuickView::Ready)
            return nullptr;
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            return nullptr;
        return view->rootObject();
    }

    // An item made from QML text over the view's content, the view shown; null (with the
    // component's errors in `error`) when it does not build. The caller owns the item.
    std::unique_ptr<QQuickItem> overlay(const QByteArray &qml, QString *error = nullptr)
    {
        if (!openView())
            return {};
        QQmlComponent component(engine->qmlEngine());
        component.setData(qml, QUrl());
        std::unique_ptr<QQuickItem> made(qobject_cast<QQuickItem *>(component.create()));
        if (!made) {
            if (error)
                *error = component.errorString();
            return {};
        }
        made->setParentItem(window()->contentItem());
        window()->show();
        if (!QTest::qWaitForWindowExposed(window())) {
            if (error)
                *error = QStringLiteral("the view was not shown");
            return {};
        }
        return made;
    }

    ~ScreenFixture() { close(); }

    // Takes the page that load() showed away.
    void unload()
    {
        if (auto *view = engine ? qobject_cast<QQuickView *>(engine->view()) : nullptr)
            view->setSource(QUrl());
    }

    // Takes the root, the page and the view away; the registry keeps what it holds.
    void close()
    {
        app.reset();
        unload();
        engine.reset();
    }

    void stop()
    {
        close();
        registry().reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    QQuickWindow *window() const { return engine->view(); }

    // With `visibleOnly`, hidden branches are skipped.
    QQuickItem *item(const QString &name, bool visibleOnly = false) const
    {
        return kiosktest::findItem(window()->contentItem(), name, visibleOnly);
    }

    QList<QQuickItem *> items(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(window()->contentItem(), name, found);
        return found;
    }

    QQuickItem *item(QQuickItem *from, const QString &name, bool visibleOnly = false) const
    {
        return kiosktest::findItem(from, name, visibleOnly);
    }

    // Taps where the target stands once the window is laid out: a change just made (a line
    // shown above the button) moves it only when the next frame is polished.
    void click(QQuickItem *target, QPointF at = {}) const
    {
        QQuickTest::qWaitForPolish(window());
        const QPointF local = at.isNull() ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(window(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }

    QString route() const { return platform::Navigator::instance().currentRoute(); }

    corvanta::PinEntryController *pins = nullptr;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<corvanta::MyApp> app;

private:
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &found)
    {
        if (from->objectName() == name)
            found << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, found);
    }
};

/*
 * Runs the whole kiosk application inside a test process and lets a case reach its window, scene
 * items and current route. After prepareProcess, each case calls start, drives the scene with
 * item, items and click, and ends with stop. start fills the process-wide registry before it makes
 * the engine and the root, and stop takes them down in the opposite order. pins belongs to the
 * registry and may be used only between the two.
 */
#pragma once

#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/qml_types.h"
#include "corvantakiosk/services/store_info_manager.h"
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
#include "test_folders.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>
#include <memory>

// The real application root, opened on the attract screen, with the controllers the attract
// screen and the PIN dialog use registered as start-up registers them.
class AttractFixture
{
public:
    platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Call once per test process, before anything asks for a folder.
    static void prepareProcess(const QTemporaryDir &dir)
    {
        useTemporaryAppFolders(dir);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        corvanta::linkQmlModule();
    }

    void start(const QString &route = QStringLiteral("/home"))
    {
        using namespace std::chrono_literals;
        // The registry, preferences and store caches outlive a case, so what an earlier one left
        // must go before new services are put in.
        registry().reset();
        platform::Preferences::instance().reload();
        StoreInfoManager::clearCaches();
        registry().put(std::make_unique<corvanta::SettingsController>(), true);
        registry().put(std::make_unique<corvanta::ServiceSelectionController>(), true);
        pins = registry().put(std::make_unique<corvanta::PinEntryController>(
                                  corvanta::PinEntryController::Durations {150ms}),
            true);
        engine = std::make_unique<platform::Engine>(platform::EngineProject {});
        // On failure QVERIFY returns from start alone, and the calling case goes on.
        QVERIFY(engine->createView(QSize(800, 600)));
        app = std::make_unique<corvanta::MyApp>(engine.get(),
            corvanta::MyApp::Options {corvanta::IdleTimeManager::Durations {}, route});
        app->show();
        engine->view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine->view()));
    }

    void stop()
    {
        // The root was given a plain pointer to the engine, so it has to go first.
        app.reset();
        engine.reset();
        registry().reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    QQuickWindow *window() const { return engine->view(); }

    QQuickItem *item(const QString &name) const
    {
        return kiosktest::findItem(window()->contentItem(), name);
    }

    QList<QQuickItem *> items(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(window()->contentItem(), name, found);
        return found;
    }

    void click(QQuickItem *target, QPointF at = {}) const
    {
        // at is in the item's own coordinates. A null point, 0,0, means the centre, so a 100 x 40
        // item is clicked at 50,20.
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
        // A match does not end the walk, so matches nested inside one are found too, parents
        // before children.
        if (from->objectName() == name)
            found << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, found);
    }
};

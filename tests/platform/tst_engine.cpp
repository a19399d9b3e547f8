#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/plugins/plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::Engine;
using platform::EngineProject;

namespace {

// A data folder of its own with the fixture module as app.so.
struct DataFolder
{
    QTemporaryDir dir;
    QString module() const { return dir.filePath("data/app.so"); }
    bool install(const QString &from)
    {
        return QDir().mkpath(dir.filePath("data")) && QFile::copy(from, module());
    }
};

EngineProject projectFor(const QString &modulePath)
{
    EngineProject project;
    project.aotLibraryPath = modulePath;
    project.entrypointArguments = {"a", "b", "ü"};
    return project;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Engine::ensureApplication(); }

    void applicationNamesAreTheKiosks()
    {
        QCOMPARE(QCoreApplication::organizationName(), QString("Tavoni"));
        QCOMPARE(QCoreApplication::applicationName(), QString("corvantakiosk"));
    }

    void relativeModulePathIsBesideTheProgram()
    {
        Engine engine(projectFor("data\\app.so"));
        QCOMPARE(engine.modulePath(), QCoreApplication::applicationDirPath() + "/data/app.so");
        Engine absolute(projectFor("/opt/kiosk/data/app.so"));
        QCOMPARE(absolute.modulePath(), QString("/opt/kiosk/data/app.so"));
    }

    void runsTheModulesEntry()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_APP_MODULE));
        Engine engine(projectFor(data.module()));
        QVERIFY(engine.createView(QSize(1280, 720)));
        QVERIFY(engine.run());
        QCOMPARE(Engine::current(), &engine);
        QVERIFY(engine.property("testModuleEntered").toBool());
        QCOMPARE(
            engine.property("testModuleArguments").toStringList(), QStringList({"a", "b", "ü"}));
        QVERIFY(engine.view()->findChild<QQuickItem *>("testRoot"));
        // The size is given in device pixels; at 150 % the view is 853 x 480 logical pixels.
        const qreal ratio = engine.view()->devicePixelRatio();
        QCOMPARE(ratio, 1.5);
        QVERIFY(qAbs(engine.view()->width() * ratio - 1280) <= 1);
        QVERIFY(qAbs(engine.view()->height() * ratio - 720) <= 1);
        QVERIFY(engine.nativeWindow() != 0);
        QCOMPARE(&platform::Messenger::current(), &engine.messenger());
    }

    void missingModuleFailsTheStart()
    {
        QTemporaryDir dir;
        Engine engine(projectFor(dir.filePath("data/app.so")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("application module is missing"));
        QVERIFY(!engine.run());
    }

    void moduleWithoutEntryFailsNamingTheSymbol()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_MODULE_WITHOUT_ENTRY));
        Engine engine(projectFor(data.module()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no entry kiosk_app_entry"));
        QVERIFY(!engine.run());
    }

    void damagedModuleFailsTheStart()
    {
        DataFolder data;
        QVERIFY(QDir().mkpath(data.dir.filePath("data")));
        QFile file(data.module());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a shared library");
        file.close();
        Engine engine(projectFor(data.module()));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("cannot load the application module"));
        QVERIFY(!engine.run());
    }

    void entryFailureFailsTheStart()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_APP_MODULE));
        Engine engine(projectFor(data.module()));
        qputenv("KIOSK_TEST_ENTRY_FAILS", "1");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("entry returned 3"));
        const bool ran = engine.run();
        qunsetenv("KIOSK_TEST_ENTRY_FAILS");
        QVERIFY(!ran);
    }

    void nextFrameCallbackFiresWhileTheViewIsHidden()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_APP_MODULE));
        Engine engine(projectFor(data.module()));
        QVERIFY(engine.createView(QSize(640, 480)));
        QVERIFY(engine.run());
        QSignalSpy first(&engine, &Engine::firstFrameDrawn);
        bool called = false;
        engine.setNextFrameCallback([&] {
            called = true;
            QVERIFY(!engine.view()->isVisible()); // the host shows the window from here
        });
        QTRY_VERIFY(called);
        QCOMPARE(first.count(), 1);
        QVERIFY(engine.hasDrawnFirstFrame());

        // Later callbacks wait for the next frame too.
        bool again = false;
        engine.setNextFrameCallback([&] { again = true; });
        engine.forceRedraw();
        QTRY_VERIFY(again);
        QCOMPARE(first.count(), 1);
    }

    // The software renderer has no display to wait for; a running animator (as in a busy
    // indicator, which asks for the next frame as each is drawn) is still drawn no more often
    // than the screen (60 Hz here) shows frames, not as often as the loop allows.
    void softwareFramesComeAtTheScreensPace()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_APP_MODULE));
        Engine engine(projectFor(data.module()));
        QVERIFY(engine.createView(QSize(640, 480)));
        QVERIFY(engine.run());
        QQmlComponent component(engine.qmlEngine());
        component.setData("import QtQuick\n"
                          "Rectangle { width: 200; height: 200; color: \"teal\"\n"
                          "  RotationAnimator on rotation {\n"
                          "    from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
            QUrl());
        std::unique_ptr<QObject> spinner(component.create());
        QVERIFY2(spinner, qPrintable(component.errorString()));
        qobject_cast<QQuickItem *>(spinner.get())->setParentItem(engine.view()->contentItem());
        engine.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine.view()));

        QSignalSpy frames(engine.view(), &QQuickWindow::frameSwapped);
        QElapsedTimer clock;
        clock.start();
        constexpr int kFrames = 30;
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= kFrames, 10000);
        const qint64 elapsed = clock.elapsed();
        // At most a frame per refresh (16.7 ms), with room for the timers' rounding; drawn
        // without the pacing they come every 5 to 10 ms.
        QVERIFY2(elapsed >= (kFrames - 1) * 14,
            qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames.count()).arg(elapsed)));
        engine.view()->hide();
        spinner.reset();
    }

    void noFrameBeforeTheApplicationHasContent()
    {
        DataFolder data;
        QVERIFY(data.install(KIOSK_TEST_APP_MODULE));
        Engine engine(projectFor(data.module()));
        qputenv("KIOSK_TEST_NO_CONTENT", "1");
        const bool ran = engine.run();
        qunsetenv("KIOSK_TEST_NO_CONTENT");
        QVERIFY(ran);
        bool called = false;
        engine.setNextFrameCallback([&] { called = true; });
        QTest::qWait(100);
        QVERIFY(!called);
        QQuickItem item;
        item.setParentItem(engine.view()->contentItem());
        QTRY_VERIFY(called);
        item.setParentItem(nullptr);
    }

    // The development trace names each route once and the first frame drawn after it; a
    // frame without a route change, or a route change on top of one not yet drawn, adds no
    // frame line of its own.
    void routeTraceTellsEachRouteAndItsFirstFrame()
    {
        QTemporaryDir dir;
        const QString trace = dir.filePath("routes.txt");
        auto &navigator = platform::Navigator::instance();
        navigator.setRoutes({{"/splash", QUrl("qrc:/Splash.qml")}, {"/home", QUrl("qrc:/Home.qml")},
            {"/menu", QUrl("qrc:/Menu.qml")}});
        qputenv("KIOSK_ROUTE_TRACE", trace.toUtf8());
        Engine engine(EngineProject {});
        const bool made = engine.createView(QSize(320, 240));
        qunsetenv("KIOSK_ROUTE_TRACE");
        QVERIFY(made);
        QQuickItem item;
        item.setParentItem(engine.view()->contentItem());
        engine.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine.view()));

        const auto drawFrame = [&engine] {
            bool drawn = false;
            engine.setNextFrameCallback([&drawn] { drawn = true; });
            engine.forceRedraw();
            return QTest::qWaitFor([&drawn] { return drawn; });
        };
        const auto lines = [&trace] {
            QFile file(trace);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        QVERIFY(drawFrame());
        QVERIFY(lines().isEmpty()); // nothing happens before the first route

        // The next-frame callback can be answered by a frame swapped just before it was asked
        // for, so each route's frame line is awaited in the trace itself.
        navigator.offAllNamed("/splash");
        engine.forceRedraw();
        QTRY_COMPARE(lines().size(), 3);
        navigator.offAllNamed("/home");
        navigator.pushNamed("/menu");
        engine.forceRedraw();
        QTRY_COMPARE(lines().size(), 7);
        QVERIFY(drawFrame());
        QVERIFY(drawFrame());

        // Each frame line is followed by the processor time used so far: the process's, then
        // the main thread's, neither going back.
        const QStringList written = lines();
        const QStringList expected
            = {"route /splash", "frame", "cpu", "route /home", "route /menu", "frame", "cpu"};
        QCOMPARE(written.size(), expected.size());
        const QRegularExpression line("^(\\d+) (.+)$");
        const QRegularExpression cpu("^cpu (\\d+\\.\\d) (\\d+\\.\\d)$");
        qint64 previous = 0;
        double processBefore = 0;
        for (int i = 0; i < written.size(); ++i) {
            const auto match = line.match(written[i]);
            QVERIFY2(match.hasMatch(), qPrintable(written[i]));
            if (expected[i] == QStringLiteral("cpu")) {
                const auto used = cpu.match(match.captured(2));
                QVERIFY2(used.hasMatch(), qPrintable(written[i]));
                const double process = used.captured(1).toDouble();
                QVERIFY(process > 0 && process >= processBefore);
                QVERIFY(used.captured(2).toDouble() <= process);
                processBefore = process;
            } else {
                QCOMPARE(match.captured(2), expected[i]);
            }
            const qint64 at = match.captured(1).toLongLong();
            QVERIFY(at >= previous);
            previous = at;
        }
        item.setParentItem(nullptr);
    }

    void registrarsAreRememberedInTheOrderAsked()
    {
        Engine engine(EngineProject {});
        const QStringList names = {KIOSK_PLUGIN_NAMES};
        QCOMPARE(names.size(), 14);
        for (const QString &name : names)
            QCOMPARE(engine.registrarForPlugin(name)->name(), name);
        QCOMPARE(engine.registeredPluginNames(), names);
        QCOMPARE(engine.registrarForPlugin("WindowManagerPlugin"),
            engine.registrarForPlugin("WindowManagerPlugin"));
        QCOMPARE(&engine.registrarForPlugin("X")->messenger(), &engine.messenger());
    }

    void dpiFollowsTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The screen configuration handed to the offscreen platform by main() below.
        QCOMPARE(Engine::dpiForScreen(screen), 144);
        qputenv("KIOSK_FORCE_DPI", "120");
        QCOMPARE(Engine::dpiForScreen(screen), 120);
        qunsetenv("KIOSK_FORCE_DPI");
    }

    void releasingTheEngineForgetsIt()
    {
        {
            Engine engine(EngineProject {});
            QCOMPARE(Engine::current(), &engine);
        }
        QCOMPARE(Engine::current(), nullptr);
    }
};

// The offscreen platform takes its screens from a configuration file; this one has a single
// screen at 144 dots per inch (150 %).
int main(int argc, char **argv)
{
    QTemporaryDir config;
    const QString path = config.filePath("screens.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write("{\"screens\":[{\"name\":\"kiosk\",\"x\":0,\"y\":0,\"width\":1920,\"height\":1080,"
               "\"logicalDpi\":144,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
    // Drawn as the kiosk is without a graphics card.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    TestEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine.moc"

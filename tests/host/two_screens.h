#pragma once

// main() for in-process tests of the Win32 layer: an offscreen display with two screens, a
// 144 DPI one ("Main", physical 2880x1620 at 0,0) and a 96 DPI one ("Side", 1920x1080 to
// its right), so that DPI scaling and moves between monitors can be driven.

#include <QGuiApplication>
#include <QTemporaryFile>
#include <QTest>

#define KIOSK_TWO_SCREEN_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryFile screens;                                                                    \
        if (!screens.open())                                                                       \
            return 2;                                                                              \
        screens.write(R"({"screens":[)"                                                            \
                      R"({"name":"Main","x":0,"y":0,"width":2880,"height":1620,)"                  \
                      R"("logicalDpi":144,"logicalBaseDpi":96},)"                                  \
                      R"({"name":"Side","x":2880,"y":0,"width":1920,"height":1080,)"               \
                      R"("logicalDpi":96,"logicalBaseDpi":96}]})");                                \
        screens.flush();                                                                           \
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());    \
        qunsetenv("KIOSK_FORCE_DPI");                                                              \
        QGuiApplication app(argc, argv);                                                           \
        QGuiApplication::setQuitOnLastWindowClosed(false);                                         \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

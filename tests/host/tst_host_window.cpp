// The host's own code in-process: text and argument conversion, the Win32Window base
// (class lifetime, DPI scaling, content, focus, DPI and theme messages, quitting) and the
// EngineHostWindow with the test application module.

#include "two_screens.h"

#include "engine_host_window.h"
#include "engine_project.h"
#include "utils.h"
#include "win32_window.h"

#include "platform/engine/engine.h"
#include "platform/plugins/plugins.h"
#include "platform/win32/win32_qt.h"

#include <windows.h>

#include <dwmapi.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <memory>

Q_DECLARE_METATYPE(std::wstring)

namespace {

// The name under which Win32Window registers its class, repeated here so that a case can ask the
// Win32 layer for it directly.
const wchar_t kClassName[] = L"KIOSK_RUNNER_WIN32_WINDOW";

// A Win32Window with nothing in it, which counts the calls of its two hooks. Setting
// afterCreateResult to false before Open plays a window whose setup fails.
class TestWindow : public Win32Window
{
public:
    bool afterCreateResult = true;
    int afterCreateCalls = 0;
    int beforeDestroyCalls = 0;

protected:
    bool AfterCreate() override
    {
        ++afterCreateCalls;
        return afterCreateResult;
    }
    void BeforeDestroy() override { ++beforeDestroyCalls; }
};

// Physical screen pixels, unlike QWindow::geometry(), which is device-independent. The cases below
// compare both, so the two units must not be mixed up.
QRect windowRect(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// An empty result means that the attribute was never set, which is not the same as false, a title
// bar explicitly set to light. The size is checked before the bytes are copied into a BOOL.
std::optional<bool> darkTitleBar(HWND window)
{
    const auto value = win32qt::windowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE);
    if (!value || value->size() != sizeof(BOOL))
        return std::nullopt;
    BOOL dark = FALSE;
    std::memcpy(&dark, value->data(), sizeof dark);
    return dark != FALSE;
}

void writeLightTheme(const QString &path, int value)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // In the raw string the doubled backslashes are JSON escapes, each standing for one backslash
    // in the key. Opening the file for writing empties it first, so a second call replaces the old
    // value.
    file.write(QStringLiteral(
        R"({"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize": {"AppsUseLightTheme": %1}})")
                   .arg(value)
                   .toUtf8());
}

// True when a quit message is waiting: a marker posted a little later comes back first
// only when there is none.
bool quitPending()
{
    // GetMessageW blocks while the queue is empty, so the marker also ends the wait when no quit
    // message comes. A quit message makes GetMessageW return 0, which leaves the loop and takes
    // that message out of the queue.
    QTimer::singleShot(30, []() { PostMessageW(nullptr, WM_APP + 9, 0, 0); });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_APP + 9)
            return false;
    }
    // Take the marker, so that it does not stay queued for the next case.
    QTest::qWait(50);
    // A second marker bounds the clearing: whatever was queued before it, the first marker
    // included, is taken out, and the loop stops there instead of blocking.
    PostMessageW(nullptr, WM_APP + 10, 0, 0);
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != WM_APP + 10) { }
    return true;
}

} // namespace

// The cases run in one process with two screens. Windows opened at (10, 10) land on one that
// scales by 1.5, and x = 3000 lies on the 96 DPI one. Window class, message queue and environment
// are shared, so each case has to leave them as it found them.
class TestHostWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A data folder with the test module and an asset bundle (or without the module).
    std::wstring dataFolder(bool withModule)
    {
        // Two separate folders, because m_dir lasts for the whole class: the one without the
        // module must not see a link made for another case.
        const QString folder
            = m_dir.filePath(withModule ? QStringLiteral("data") : QStringLiteral("empty"));
        QDir().mkpath(folder + QStringLiteral("/app_assets"));
        if (withModule)
            QFile::link(QStringLiteral(KIOSK_TEST_APP_MODULE), folder + QStringLiteral("/app.so"));
        return folder.toStdWString();
    }

private slots:
    // A value set by the calling shell would give the cases without a registry file a theme
    // setting.
    void initTestCase() { qunsetenv("KIOSK_WIN32_REGISTRY"); }

    void cleanup()
    {
        // Runs after a failed case too, so a registry file named by one case cannot colour the
        // windows of the next. Objects given to deleteLater() are deleted here, since no event
        // loop is running between the cases to do it.
        qunsetenv("KIOSK_WIN32_REGISTRY");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void convertsWideTextToUtf8_data()
    {
        // A std::wstring cannot stand for a null pointer, so a column of its own selects that
        // input.
        QTest::addColumn<bool>("null");
        QTest::addColumn<std::wstring>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("null") << true << std::wstring() << QByteArray();
        QTest::newRow("empty") << false << std::wstring() << QByteArray();
        QTest::newRow("ascii") << false << std::wstring(L"a") << QByteArray("a");
        QTest::newRow("umlaut") << false << std::wstring(L"ü") << QByteArray("\xc3\xbc");
        QTest::newRow("euro and emoji")
            << false << std::wstring(L"€😀") << QByteArray("\xe2\x82\xac\xf0\x9f\x98\x80");
        // One unit that cannot be converted empties the whole result; the valid "a" before it is
        // not kept.
        QTest::newRow("unpaired surrogate")
            << false << std::wstring(L"a") + wchar_t(0xDC80) << QByteArray();
    }

    void convertsWideTextToUtf8()
    {
        QFETCH(bool, null);
        QFETCH(std::wstring, input);
        QFETCH(QByteArray, expected);
        const std::string result = WideToUtf8(null ? nullptr : input.c_str());
        QCOMPARE(QByteArray::fromStdString(result), expected);
    }

    void argumentsLeaveOutTheProgramName()
    {
        win32qt::setCommandLine({"/opt/kiosk/tavonikiosk", "a", "b", "ü"});
        QCOMPARE(ProgramArguments(), (std::vector<std::string> {"a", "b", "\xc3\xbc"}));
        // Text with no UTF-8 form keeps its place as an empty argument.
        win32qt::setCommandLine({"prog", "x", "\xff\xfe", "y"});
        QCOMPARE(ProgramArguments(), (std::vector<std::string> {"x", "", "y"}));
        // With nothing after the program name the list is empty, not a list of one empty string.
        win32qt::setCommandLine({"prog"});
        QVERIFY(ProgramArguments().empty());
    }

    void describesTheDataFolder()
    {
        EngineProject project(L"data");
        QCOMPARE(project.assetsPath, std::wstring(L"data\\app_assets"));
        QCOMPARE(project.icuDataPath, std::wstring(L"data\\icudtl.dat"));
        QCOMPARE(project.aotLibraryPath, std::wstring(L"data\\app.so"));
        QVERIFY(project.entrypoint.empty());
        project.entrypointArguments = {"a", "ü"};
        // The properties hold raw character pointers, so the project and this list stay in scope
        // for as long as they are read.
        std::vector<const char *> pointers;
        const KioskEngineProperties properties = project.EngineProperties(pointers);
        // An entrypoint left empty is passed on as a null pointer, not as an empty string.
        QVERIFY(!properties.entrypoint);
        QCOMPARE(properties.entrypoint_argc, 2);
        QCOMPARE(QByteArray(properties.entrypoint_argv[1]), QByteArray("\xc3\xbc"));
        QCOMPARE(properties.render_option, 0);
        QCOMPARE(properties.scheduling_option, 0);
    }

    void countsWindowObjectsAndUnregistersTheClassWithTheLast()
    {
        // Counts are taken relative to this value, so the case does not depend on other window
        // objects being gone.
        const int before = Win32Window::liveWindowCount;
        auto first = std::make_unique<TestWindow>();
        auto second = std::make_unique<TestWindow>();
        QCOMPARE(Win32Window::liveWindowCount, before + 2);
        QVERIFY(first->Open(L"first", {10, 10}, {100, 100}));
        QVERIFY(WindowClassRegistry::Instance().registered);
        // The second object was never opened, yet it keeps the class registered: what counts is
        // the objects, not their native windows.
        first.reset();
        QCOMPARE(Win32Window::liveWindowCount, before + 1);
        QVERIFY(WindowClassRegistry::Instance().registered);
        second.reset();
        QCOMPARE(Win32Window::liveWindowCount, before);
        QVERIFY(!WindowClassRegistry::Instance().registered);
        // The class is really gone: it can be registered anew.
        WNDCLASSW windowClass {};
        // RegisterClassW refuses a name that is still registered, so its success shows that the
        // class is gone. Unregistering it again leaves the name free for the next window.
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = kClassName;
        QVERIFY(RegisterClassW(&windowClass));
        QVERIFY(UnregisterClassW(kClassName, nullptr));
    }

    void opensHiddenAndScaledForTheMonitor()
    {
        TestWindow window;
        QVERIFY(window.Open(L"corvantakiosk", {10, 10}, {1280, 720}));
        HWND handle = window.WindowHandle();
        QVERIFY(IsWindow(handle));
        QCOMPARE(window.afterCreateCalls, 1);
        QCOMPARE(IsWindowVisible(handle), FALSE);
        // The scale of 1.5 applies to position and size alike: 10 becomes 15, and 1280x720 becomes
        // 1920x1080. Qt's geometry for the same window would still say 1280x720.
        QCOMPARE(windowRect(handle), QRect(15, 15, 1920, 1080));
        const RECT client = window.ClientRect();
        QCOMPARE(QSize(client.right - client.left, client.bottom - client.top), QSize(1920, 1080));
        QCOMPARE(GetWindowLongPtrW(handle, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));
        QVERIFY(win32qt::nonClientDpiScalingEnabled(handle));
        QCOMPARE(win32qt::windowFromHandle(handle)->title(), QStringLiteral("corvantakiosk"));
        window.Reveal();
        QCOMPARE(IsWindowVisible(handle), TRUE);
    }

    void openingAgainReplacesTheNativeWindow()
    {
        TestWindow window;
        QVERIFY(window.Open(L"one", {10, 10}, {100, 100}));
        HWND first = window.WindowHandle();
        // Taken after the first Open so that only calls made by the second one count. The check
        // asks for an increase, not for an exact number.
        const int destroyCalls = window.beforeDestroyCalls;
        QVERIFY(window.Open(L"two", {10, 10}, {100, 100}));
        QVERIFY(!IsWindow(first));
        QVERIFY(IsWindow(window.WindowHandle()));
        QVERIFY(window.beforeDestroyCalls > destroyCalls);
    }

    void failingAfterCreateFailsOpen()
    {
        auto window = std::make_unique<TestWindow>();
        window->afterCreateResult = false;
        QVERIFY(!window->Open(L"refused", {10, 10}, {100, 100}));
        // A refused Open leaves the native window in place, hidden, with its handle still
        // readable; it goes when the object is destroyed. The handle is kept because the object
        // cannot be asked for it afterwards.
        HWND handle = window->WindowHandle();
        QVERIFY(IsWindow(handle));
        QCOMPARE(IsWindowVisible(handle), FALSE);
        window.reset();
        QVERIFY(!IsWindow(handle));
    }

    void contentFillsTheClientAreaAndTakesFocus()
    {
        TestWindow window;
        QVERIFY(window.Open(L"host", {10, 10}, {1280, 720}));
        auto content = std::make_unique<QWindow>();
        // create() makes the native window now; without it there would be no handle to adopt. The
        // test keeps ownership of the content throughout.
        content->create();
        HWND child = win32qt::handleFromWindow(content.get());
        window.AdoptContent(child);
        QCOMPARE(GetParent(child), window.WindowHandle());
        QCOMPARE(content->geometry(), QRect(0, 0, 1280, 720));
        QCOMPARE(GetFocus(), child);

        // A new size reaches the content through WM_SIZE.
        QVERIFY(SetWindowPos(
            window.WindowHandle(), nullptr, 0, 0, 960, 540, SWP_NOMOVE | SWP_NOZORDER));
        // The new size is physical: 960x540 divided by 1.5 is the 640x360 that Qt reports.
        // SWP_NOMOVE keeps the host at (15, 15), and the content at its client origin has the same
        // screen position.
        QCOMPARE(windowRect(child), QRect(15, 15, 960, 540));
        QCOMPARE(content->geometry(), QRect(0, 0, 640, 360));

        // Focus is taken away first, so that the next check can succeed only through the handling
        // of WM_ACTIVATE.
        SetFocus(nullptr);
        SendMessageW(window.WindowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
        QCOMPARE(GetFocus(), child);
        window.TearDown();
        QVERIFY(!content->parent()); // the content's owner still has it
    }

    void takesTheRectangleSuggestedForANewDpi()
    {
        TestWindow window;
        QVERIFY(window.Open(L"host", {10, 10}, {1280, 720}));
        HWND handle = window.WindowHandle();
        // To the 96 DPI screen: the layer suggests the size for 96 DPI, and the window takes it.
        QVERIFY(SetWindowPos(handle, nullptr, 3000, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        QTRY_COMPARE(windowRect(handle), QRect(3000, 20, 1280, 720));
    }

    void followsTheThemeSettingWhenItChanges()
    {
        const QString registry = m_dir.filePath(QStringLiteral("registry.json"));
        writeLightTheme(registry, 1);
        qputenv("KIOSK_WIN32_REGISTRY", registry.toLocal8Bit());
        TestWindow window;
        QVERIFY(window.Open(L"host", {10, 10}, {100, 100}));
        HWND handle = window.WindowHandle();
        QCOMPARE(darkTitleBar(handle), std::optional<bool>(false));

        writeLightTheme(registry, 0);
        // Rewriting the file tells the window nothing; it is this message that makes it read the
        // setting again. SendMessageW returns after the message is handled, so the result can be
        // checked at once.
        SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        QCOMPARE(darkTitleBar(handle), std::optional<bool>(true));

        // The desktop's own theme change arrives as the same message.
        writeLightTheme(registry, 1);
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(win32qt::windowFromHandle(handle), &themeChange);
        QCOMPARE(darkTitleBar(handle), std::optional<bool>(false));
    }

    void leavesTheTitleBarAloneWithoutTheSetting()
    {
        TestWindow window;
        QVERIFY(window.Open(L"host", {10, 10}, {100, 100}));
        QCOMPARE(darkTitleBar(window.WindowHandle()), std::nullopt);
    }

    void destroyingEndsTheLoopOnlyWhenAsked()
    {
        // SetExitOnClose is not called for this window, so closing it clears its handle but must
        // leave the message loop running.
        TestWindow quiet;
        QVERIFY(quiet.Open(L"quiet", {10, 10}, {100, 100}));
        SendMessageW(quiet.WindowHandle(), WM_CLOSE, 0, 0);
        QCOMPARE(quiet.WindowHandle(), HWND(nullptr));
        QVERIFY(!quitPending());

        TestWindow main;
        QVERIFY(main.Open(L"main", {10, 10}, {100, 100}));
        main.SetExitOnClose(true);
        // Closing from the desktop: Qt's close request becomes WM_CLOSE.
        win32qt::windowFromHandle(main.WindowHandle())->close();
        QCOMPARE(main.WindowHandle(), HWND(nullptr));
        MSG message;
        // GetMessageW returns FALSE for the quit message and removes it, so it does not end a loop
        // in a later case. Its wParam is the exit code.
        QCOMPARE(GetMessageW(&message, nullptr, 0, 0), FALSE);
        QCOMPARE(message.wParam, WPARAM(0));
    }

    void hostWindowRunsTheEngineAndShowsAtItsFirstFrame()
    {
        EngineProject project(dataFolder(true));
        project.entrypointArguments = {"a"};
        auto window = std::make_unique<EngineHostWindow>(project);
        QVERIFY(window->Open(L"corvantakiosk", {10, 10}, {1280, 720}));
        HWND handle = window->WindowHandle();
        // A QPointer turns null when the engine is deleted, which is how the end of this case sees
        // that the window took the engine with it.
        QPointer<platform::Engine> engine = platform::Engine::current();
        QVERIFY(engine);
        QCOMPARE(engine->project().entrypointArguments, QStringList {"a"});
        // Plugins are registered, the view is the window's content, and nothing shows yet.
        QCOMPARE(engine->registeredPluginNames(), QStringList({KIOSK_PLUGIN_NAMES}));
        QCOMPARE(engine->view()->parent(), win32qt::windowFromHandle(handle));
        QCOMPARE(IsWindowVisible(handle), FALSE);
        // The first frame needs a running event loop, which QTRY_COMPARE provides. Until then the
        // window has to stay hidden, as checked just before.
        QTRY_COMPARE(IsWindowVisible(handle), TRUE);
        QVERIFY(engine->hasDrawnFirstFrame());
        QCOMPARE(engine->view()->geometry(), QRect(0, 0, 1280, 720));

        QSignalSpy fontsReloaded(engine.data(), &platform::Engine::systemFontsReloaded);
        SendMessageW(handle, WM_FONTCHANGE, 0, 0);
        QCOMPARE(fontsReloaded.count(), 1);

        // Destroying the window releases the engine with it.
        SendMessageW(handle, WM_CLOSE, 0, 0);
        QVERIFY(!engine);
        QVERIFY(!IsWindow(handle));
    }

    void hostWindowFailsWithoutTheApplicationModule()
    {
        EngineHostWindow window(EngineProject(dataFolder(false)));
        // This has to come before Open: QTest swallows the expected warning and fails the case if
        // it never appears. The folder does have its asset bundle, so the missing module is the
        // only reason for the failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("application module is missing"));
        QVERIFY(!window.Open(L"corvantakiosk", {10, 10}, {1280, 720}));
        QCOMPARE(IsWindowVisible(window.WindowHandle()), FALSE);
    }
};

KIOSK_TWO_SCREEN_TEST_MAIN(TestHostWindow)

#include "tst_host_window.moc"

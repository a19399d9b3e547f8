// The Win32 layer on its own: classes, windows, messages, geometry in physical pixels,
// monitors, the registry file, text and command-line conversions, DWM, modules and COM.

#include "two_screens.h"

#include "platform/win32/win32_qt.h"

#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <vector>

// Lets std::wstring be a column type in the data tables.
Q_DECLARE_METATYPE(std::wstring)

namespace {

const wchar_t kClassName[] = L"TEST_LAYER_WINDOW";

// One message as the window procedure received it. Where lparam is a pointer, it is valid only
// during the call, so the procedure copies out what the cases need later.
struct Seen
{
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// A window procedure is a plain function without an object, so its record and its prepared answers
// live at file level. init() puts them all back before each case.
std::vector<Seen> seen;
LRESULT ncCreateAnswer = TRUE;
LRESULT createAnswer = 0;
bool closeDestroys = true;
LPVOID createParameter = nullptr;
RECT suggestedByDpiChange {};

// Records the message first and then answers it, so refused and vetoed messages show up in the
// record as well. Messages without an answer here go on to DefWindowProcW.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    seen.push_back({message, wparam, lparam});
    switch (message) {
    case WM_NCCREATE:
        createParameter = reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams;
        return ncCreateAnswer;
    case WM_CREATE:
        return createAnswer;
    case WM_CLOSE:
        // Returning 0 without the default handling keeps the window; DefWindowProcW would destroy
        // it.
        if (!closeDestroys)
            return 0;
        break;
    case WM_DPICHANGED:
        // The suggested rectangle is recorded but not applied, so the cases see the suggestion
        // itself and not a resize that follows from it.
        suggestedByDpiChange = *reinterpret_cast<RECT *>(lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::vector<UINT> messagesSeen()
{
    std::vector<UINT> result;
    for (const Seen &s : seen)
        result.push_back(s.message);
    return result;
}

// Searches from the newest entry and gives null when the message never came. The pointer leads
// into the vector, so the next message or a clear() may invalidate it; use it at once.
const Seen *lastSeen(UINT message)
{
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        if (it->message == message)
            return &*it;
    }
    return nullptr;
}

// Qt's device-independent geometry, to be compared with the physical pixels of windowRect().
QRect qtRect(HWND window)
{
    return win32qt::windowFromHandle(window)->geometry();
}

QRect windowRect(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    // A RECT's right and bottom edges lie just outside the area, so plain differences give the
    // size: 1935 - 15 = 1920.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

std::vector<std::wstring> split(LPCWSTR commandLine)
{
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(commandLine, &count);
    std::vector<std::wstring> result;
    // Null means that the line could not be split; the cases then see an empty list.
    if (!arguments)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(arguments[i]);
    // The pointers and the texts share one allocation, so a single LocalFree releases both, after
    // the texts have been copied.
    LocalFree(arguments);
    return result;
}

} // namespace

class TestWin32Layer : public QObject
{
    Q_OBJECT

private:
    std::vector<HWND> m_windows;

    // Takes edges, as a RECT has them, and passes position and size on: {15, 15, 1935, 1095}
    // becomes 1920 x 1080 at (15, 15). Windows that were created are noted for cleanup(); a
    // refused creation returns null and is not noted.
    HWND makeWindow(RECT r, DWORD style = WS_OVERLAPPEDWINDOW, LPVOID parameter = nullptr)
    {
        HWND window
            = CreateWindowExW(0, kClassName, L"test window", style, r.left, r.top, r.right - r.left,
                r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), parameter);
        if (window)
            m_windows.push_back(window);
        return window;
    }

private slots:
    // Runs before every data row too. Each case gets a freshly registered class, as cleanup()
    // takes it away again.
    void init()
    {
        seen.clear();
        ncCreateAnswer = TRUE;
        createAnswer = 0;
        closeDestroys = true;
        createParameter = nullptr;
        suggestedByDpiChange = {};
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        QVERIFY(RegisterClassW(&windowClass) != 0);
    }

    // The order matters: windows go first because a class with windows cannot be unregistered,
    // then the Qt objects waiting for deletion, and last the message queue.
    void cleanup()
    {
        for (HWND window : m_windows) {
            // A case may have destroyed its window already, which leaves a dead handle in the
            // list.
            if (IsWindow(window))
                DestroyWindow(window);
        }
        m_windows.clear();
        // Deferred deletions wait for an event loop that may not run between cases, so they are
        // delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterClassW(kClassName, nullptr);
        // Messages left over from a failed case must not leak into the next.
        PostMessageW(nullptr, WM_NULL, 0, 0);
        // GetMessageW waits when the queue is empty, so the drain needs an end mark: the WM_NULL
        // without a window posted last. Whatever was queued before it is taken out and dropped.
        for (MSG message {}; GetMessageW(&message, nullptr, 0, 0) > 0;) {
            if (message.message == WM_NULL && !message.hwnd)
                break;
        }
    }

    void registersEachClassOnce()
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.lpszClassName = L"test_layer_window"; // names ignore ASCII case
        // The name differs from the class registered in init() only in case, so it counts as a
        // duplicate: the result is 0 and the first registration stays.
        QCOMPARE(RegisterClassW(&windowClass), ATOM(0));
        QCOMPARE(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    }

    void unregisteringWaitsForTheClassWindows()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        QVERIFY(window);
        // Refused while one window of the class exists; the same call succeeds as soon as that
        // window is destroyed.
        QCOMPARE(UnregisterClassW(kClassName, nullptr), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
        QVERIFY(DestroyWindow(window));
        QCOMPARE(UnregisterClassW(kClassName, nullptr), TRUE);
        QCOMPARE(UnregisterClassW(kClassName, nullptr), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
        // With the class gone, creation fails before any window exists. The second
        // UnregisterClassW in cleanup() then finds nothing to remove, and its result is not
        // checked.
        QVERIFY(!makeWindow({0, 0, 100, 100}));
        QCOMPARE(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    }

    void creationSendsItsMessagesAndStaysHidden()
    {
        int marker = 0;
        HWND window = makeWindow({15, 15, 1935, 1095}, WS_OVERLAPPEDWINDOW, &marker);
        QVERIFY(window);
        // The last argument of CreateWindowExW must arrive unchanged in WM_NCCREATE, which is how
        // a window procedure can get at its object before any other message.
        QCOMPARE(createParameter, static_cast<LPVOID>(&marker));
        const std::vector<UINT> expected {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
        QCOMPARE(messagesSeen(), expected);
        // Index 2 is the WM_SIZE of the list above. Its lparam packs the client width in the low
        // word and the height in the high word.
        QCOMPARE(LOWORD(seen[2].lparam), WORD(1920));
        QCOMPARE(HIWORD(seen[2].lparam), WORD(1080));
        QCOMPARE(IsWindowVisible(window), FALSE);
        QCOMPARE(win32qt::windowFromHandle(window)->title(), QStringLiteral("test window"));
    }

    void refusedCreationLeavesNoWindow_data()
    {
        QTest::addColumn<LRESULT>("ncCreate");
        QTest::addColumn<LRESULT>("create");
        // Tells whether WM_DESTROY is expected. A refusal at WM_NCCREATE brings only WM_NCDESTROY,
        // while one at WM_CREATE goes through both.
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("WM_NCCREATE answers FALSE") << LRESULT(FALSE) << LRESULT(0) << false;
        QTest::newRow("WM_CREATE answers -1") << LRESULT(TRUE) << LRESULT(-1) << true;
    }

    void refusedCreationLeavesNoWindow()
    {
        QFETCH(LRESULT, ncCreate);
        QFETCH(LRESULT, create);
        QFETCH(bool, destroyed);
        ncCreateAnswer = ncCreate;
        createAnswer = create;
        // The count of live handles is compared before and after, so a refused window that left
        // its handle behind would be noticed.
        const size_t before = win32qt::liveWindowHandleCount();
        QVERIFY(!makeWindow({0, 0, 100, 100}));
        QCOMPARE(win32qt::liveWindowHandleCount(), before);
        QCOMPARE(lastSeen(WM_DESTROY) != nullptr, destroyed);
        QVERIFY(lastSeen(WM_NCDESTROY));
    }

    // 144 DPI is a factor of 1.5: 15 / 1.5 = 10 and 1920 / 1.5 = 1280. In the fractions row 1600 /
    // 1.5 = 1066.67 is rounded to 1067. On the 96 DPI screen the factor is 1 and both rectangles
    // are equal.
    void keepsPhysicalPixelsAndScalesForQt_data()
    {
        QTest::addColumn<QRect>("physical");
        QTest::addColumn<QRect>("qt");
        QTest::newRow("144 DPI screen") << QRect(15, 15, 1920, 1080) << QRect(10, 10, 1280, 720);
        QTest::newRow("144 DPI, fractions") << QRect(12, 12, 1600, 900) << QRect(8, 8, 1067, 600);
        QTest::newRow("96 DPI screen") << QRect(2900, 20, 800, 600) << QRect(2900, 20, 800, 600);
    }

    void keepsPhysicalPixelsAndScalesForQt()
    {
        QFETCH(QRect, physical);
        QFETCH(QRect, qt);
        HWND window = makeWindow({physical.x(), physical.y(), physical.x() + physical.width(),
            physical.y() + physical.height()});
        QVERIFY(window);
        QCOMPARE(qtRect(window), qt);
        // The physical size has to be remembered, not worked out from Qt's: 1067 * 1.5 = 1600.5
        // would not reliably give back 1600.
        QCOMPARE(windowRect(window), physical);
        RECT client {};
        QVERIFY(GetClientRect(window, &client));
        // The client area starts at (0, 0) and is as large as the whole window; no frame is
        // subtracted, even with the overlapped style.
        QCOMPARE(QRect(client.left, client.top, client.right, client.bottom),
            QRect(0, 0, physical.width(), physical.height()));
    }

    void postedMessagesComeBackInOrderThenQuit()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        QVERIFY(PostMessageW(window, WM_APP, 1, 0));
        QVERIFY(PostMessageW(nullptr, WM_APP + 1, 2, 0));
        PostQuitMessage(7);
        // The quit message waits until everything posted has been taken.
        QVERIFY(PostMessageW(window, WM_APP + 2, 3, 0));
        MSG message;
        std::vector<WPARAM> order;
        // GetMessageW returns 0 for WM_QUIT, which ends the loop and leaves the quit message in
        // the variable, with the exit code 7 as its wParam.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            order.push_back(message.wParam);
            DispatchMessageW(&message);
        }
        QCOMPARE(order, (std::vector<WPARAM> {1, 2, 3}));
        QCOMPARE(message.message, UINT(WM_QUIT));
        QCOMPARE(message.wParam, WPARAM(7));
        QVERIFY(lastSeen(WM_APP) && lastSeen(WM_APP + 2));
        QVERIFY(!lastSeen(WM_APP + 1)); // a thread message reaches no window procedure
        QVERIFY(!PostMessageW(reinterpret_cast<HWND>(0x1), WM_APP, 0, 0));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    }

    void waitingForAMessageRunsTheQtEventLoop()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        // The queue is empty when GetMessageW is called, and the message comes from a Qt timer. A
        // wait that did not run Qt's events would never return.
        QTimer::singleShot(20, [window]() { PostMessageW(window, WM_APP + 5, 11, 22); });
        MSG message;
        QCOMPARE(GetMessageW(&message, nullptr, 0, 0), TRUE);
        QCOMPARE(message.message, UINT(WM_APP + 5));
        QCOMPARE(message.hwnd, window);
        // The recording procedure has no answer for this number, so the result is the 0 of
        // DefWindowProcW.
        QCOMPARE(DispatchMessageW(&message), LRESULT(0));
        QCOMPARE(lastSeen(WM_APP + 5)->lparam, LPARAM(22));
    }

    void closeRequestAsksTheWindowProcedure()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        // A QPointer turns null when the window object is deleted, which the end of this case
        // checks.
        QPointer<QWindow> qtWindow = win32qt::windowFromHandle(window);
        closeDestroys = false;
        // Closing the Qt window must ask the window procedure first. The procedure vetoes here, so
        // both the window and its handle live on.
        qtWindow->close();
        QVERIFY(lastSeen(WM_CLOSE));
        QVERIFY(IsWindow(window));

        closeDestroys = true;
        seen.clear();
        qtWindow->close();
        const std::vector<UINT> expected {WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
        QCOMPARE(messagesSeen(), expected);
        QVERIFY(!IsWindow(window));
        // The handle is dead at once, but the QWindow behind it is deleted later. Delivering the
        // deferred deletions here makes that visible.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!qtWindow);
    }

    void qtResizeReachesTheWindowAsWmSize()
    {
        HWND window = makeWindow({15, 15, 1935, 1095});
        ShowWindow(window, SW_SHOWNORMAL);
        // Drops the messages of creation and showing, so that a WM_SIZE found below must come from
        // the resize.
        seen.clear();
        // Qt units: 640 x 360 at a factor of 1.5 is 960 x 540 in physical pixels, while the
        // position stays where it was.
        win32qt::windowFromHandle(window)->resize(640, 360);
        QTRY_VERIFY(lastSeen(WM_SIZE));
        QCOMPARE(LOWORD(lastSeen(WM_SIZE)->lparam), WORD(960));
        QCOMPARE(HIWORD(lastSeen(WM_SIZE)->lparam), WORD(540));
        QCOMPARE(windowRect(window), QRect(15, 15, 960, 540));
    }

    void movingToAMonitorOfOtherDpiSuggestsARect_data()
    {
        QTest::addColumn<bool>("movedByQt");
        QTest::newRow("moved by the program") << false;
        QTest::newRow("moved by the desktop") << true;
    }

    void movingToAMonitorOfOtherDpiSuggestsARect()
    {
        QFETCH(bool, movedByQt);
        HWND window = makeWindow({15, 15, 1935, 1095});
        QCOMPARE(GetDpiForWindow(window), UINT(144));
        seen.clear();
        // Both ways aim at the same physical point. The target screen has a factor of 1, so Qt's
        // 3000 is also 3000 physical pixels.
        if (movedByQt)
            win32qt::windowFromHandle(window)->setPosition(3000, 20);
        else
            QVERIFY(SetWindowPos(window, nullptr, 3000, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        QTRY_VERIFY(lastSeen(WM_DPICHANGED));
        // The low word of wparam holds the new DPI. The suggested size follows from it: 1920 * 96
        // / 144 = 1280 and 1080 * 96 / 144 = 720.
        QCOMPARE(LOWORD(lastSeen(WM_DPICHANGED)->wparam), WORD(96));
        // The size the window had, scaled from 144 to 96 DPI, at its new place.
        QCOMPARE(suggestedByDpiChange.left, LONG(3000));
        QCOMPARE(suggestedByDpiChange.top, LONG(20));
        QCOMPARE(suggestedByDpiChange.right - suggestedByDpiChange.left, LONG(1280));
        QCOMPARE(suggestedByDpiChange.bottom - suggestedByDpiChange.top, LONG(720));
        // The window reports its new DPI even though the procedure did not take up the suggested
        // rectangle.
        QCOMPARE(GetDpiForWindow(window), UINT(96));
    }

    void showingTracksVisibilityAndActivation()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        // ShowWindow returns whether the window was visible before the call, not whether it
        // succeeded: FALSE on this first showing, TRUE when it is hidden below.
        QCOMPARE(ShowWindow(window, SW_SHOWNORMAL), FALSE);
        QCOMPARE(IsWindowVisible(window), TRUE);
        QVERIFY(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
        QVERIFY(lastSeen(WM_SHOWWINDOW) && lastSeen(WM_SHOWWINDOW)->wparam == TRUE);
        // Activation may arrive through the event loop after ShowWindow has returned, so it is
        // waited for.
        QTRY_VERIFY(lastSeen(WM_ACTIVATE) && lastSeen(WM_ACTIVATE)->wparam == WA_ACTIVE);
        QCOMPARE(ShowWindow(window, SW_HIDE), TRUE);
        QCOMPARE(IsWindowVisible(window), FALSE);
    }

    // Follows a QWindow that the test owns and that is wrapped in a handle, placed in a parent,
    // shown and hidden with it, moved, and then left over when the parent is destroyed.
    void wrappedWindowServesAsChildContent()
    {
        HWND parent = makeWindow({15, 15, 1935, 1095});
        auto content = std::make_unique<QWindow>();
        content->create();
        HWND child = win32qt::handleFromWindow(content.get());
        QVERIFY(IsWindow(child));
        // Asking again gives the same handle, so a window has one identity as long as its handle
        // lives.
        QCOMPARE(win32qt::handleFromWindow(content.get()), child);

        QVERIFY(SetParent(child, parent));
        QCOMPARE(content->parent(), win32qt::windowFromHandle(parent));
        QCOMPARE(GetParent(child), parent);
        // A wrapped window is a visible child, on screen only while its parent is.
        QVERIFY(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE);
        QVERIFY(!content->isVisible());
        ShowWindow(parent, SW_SHOWNORMAL);
        QVERIFY(content->isVisible());
        QCOMPARE(IsWindowVisible(child), TRUE);
        ShowWindow(parent, SW_HIDE);
        QVERIFY(!content->isVisible());
        QCOMPARE(IsWindowVisible(child), FALSE);
        ShowWindow(parent, SW_SHOWNORMAL);
        QVERIFY(content->isVisible());
        // MoveWindow takes physical pixels relative to the parent: 960 x 540 is 640 x 360 in Qt
        // units at a factor of 1.5.
        QVERIFY(MoveWindow(child, 0, 0, 960, 540, TRUE));
        QCOMPARE(content->geometry(), QRect(0, 0, 640, 360));
        RECT client {};
        GetClientRect(child, &client);
        QCOMPARE(client.right, LONG(960));
        // GetWindowRect answers in screen coordinates, so the child at (0, 0) appears at its
        // parent's corner (15, 15).
        QCOMPARE(windowRect(child), QRect(15, 15, 960, 540));
        SetFocus(child);
        QCOMPARE(GetFocus(), child);

        // Destroying the parent detaches the wrapped window; its owner still has it.
        QVERIFY(DestroyWindow(parent));
        QVERIFY(!IsWindow(child));
        QVERIFY(!content->parent());
        // The parent's Qt window is deleted here. A QWindow deletes its children with it, so
        // content must have been detached before, or the unique_ptr would be left with a dead
        // object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The old handle died with the parent; wrapping the same QWindow again gives a new one,
        // and that ends when the QWindow is deleted.
        HWND again = win32qt::handleFromWindow(content.get());
        QVERIFY(again != child);
        content.reset();
        QVERIFY(!IsWindow(again));
    }

    void readsRegistryValuesFromItsFile_data()
    {
        // A null array means that no file is written at all, unlike a file with damaged content.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<LSTATUS>("status");
        QTest::addColumn<DWORD>("value");
        const QString key
            = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
        // In the raw string the doubled backslashes are JSON escapes, so after parsing the key
        // holds single ones and matches the text above.
        const QByteArray path
            = R"("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize")";
        QTest::newRow("no file") << QByteArray() << key << DWORD(RRF_RT_REG_DWORD)
                                 << LSTATUS(ERROR_FILE_NOT_FOUND) << DWORD(0);
        QTest::newRow("dark") << "{" + path + R"(: {"AppsUseLightTheme": 0}})" << key
                              << DWORD(RRF_RT_REG_DWORD) << LSTATUS(ERROR_SUCCESS) << DWORD(0);
        QTest::newRow("light") << "{" + path + R"(: {"AppsUseLightTheme": 1}})" << key
                               << DWORD(RRF_RT_REG_DWORD) << LSTATUS(ERROR_SUCCESS) << DWORD(1);
        QTest::newRow("value missing")
            << "{" + path + R"(: {"Other": 1}})" << key << DWORD(RRF_RT_REG_DWORD)
            << LSTATUS(ERROR_FILE_NOT_FOUND) << DWORD(0);
        QTest::newRow("key missing")
            << QByteArray(R"({"HKEY_CURRENT_USER\\Other": {}})") << key << DWORD(RRF_RT_REG_DWORD)
            << LSTATUS(ERROR_FILE_NOT_FOUND) << DWORD(0);
        QTest::newRow("text where a number is asked")
            << "{" + path + R"(: {"AppsUseLightTheme": "0"}})" << key << DWORD(RRF_RT_REG_DWORD)
            << LSTATUS(ERROR_UNSUPPORTED_TYPE) << DWORD(0);
        QTest::newRow("any type") << "{" + path + R"(: {"AppsUseLightTheme": 1}})" << key
                                  << DWORD(RRF_RT_ANY) << LSTATUS(ERROR_SUCCESS) << DWORD(1);
        // Three liberties at once: the abbreviated root, other letter case in key and value, and a
        // trailing backslash on the key.
        QTest::newRow("other case, short root") << QByteArray(
            R"({"HKCU\\SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\": {"appsuselighttheme": 0}})")
                                                << key << DWORD(RRF_RT_REG_DWORD)
                                                << LSTATUS(ERROR_SUCCESS) << DWORD(0);
        QTest::newRow("damaged file") << QByteArray("{\"HKEY") << key << DWORD(RRF_RT_REG_DWORD)
                                      << LSTATUS(ERROR_BADDB) << DWORD(0);
        QTest::newRow("not an object") << QByteArray("[1, 2]") << key << DWORD(RRF_RT_REG_DWORD)
                                       << LSTATUS(ERROR_BADDB) << DWORD(0);
    }

    void readsRegistryValuesFromItsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(DWORD, flags);
        QFETCH(LSTATUS, status);
        QFETCH(DWORD, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("registry.json"));
        if (!file.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        qputenv("KIOSK_WIN32_REGISTRY", path.toLocal8Bit());
        // A mark that no row expects as a value. A failed read must leave the buffer alone, which
        // the last check confirms.
        DWORD read = 12345;
        DWORD size = sizeof(read);
        DWORD type = REG_NONE;
        // The warning is announced beforehand. This hides it from the output and also makes the
        // case fail if it does not come.
        if (!file.isNull() && status == ERROR_BADDB)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a JSON object"));
        const LSTATUS result = RegGetValueW(HKEY_CURRENT_USER, key.toStdWString().c_str(),
            L"AppsUseLightTheme", flags, &type, &read, &size);
        // Removed before the checks, because a failing QCOMPARE returns at once and would leave
        // the variable set for later cases.
        qunsetenv("KIOSK_WIN32_REGISTRY");
        QCOMPARE(result, status);
        if (status == ERROR_SUCCESS) {
            QCOMPARE(read, value);
            QCOMPARE(type, DWORD(REG_DWORD));
            QCOMPARE(size, DWORD(sizeof(DWORD)));
        } else {
            QCOMPARE(read, DWORD(12345));
        }
    }

    void registryTextsAndBufferSizes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("registry.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"HKEY_LOCAL_MACHINE\\Software\\Kiosk": {"Name": "Küche"}})");
        // The layer opens the file by its path, so the text must have left the write buffer first.
        out.close();
        qputenv("KIOSK_WIN32_REGISTRY", path.toLocal8Bit());
        DWORD size = 0;
        // Without a data buffer the call only reports the size in bytes, with the terminator:
        // "Küche" has 5 characters, so 6 * sizeof(WCHAR).
        QCOMPARE(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Kiosk", L"Name", RRF_RT_REG_SZ,
                     nullptr, nullptr, &size),
            LSTATUS(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(6 * sizeof(WCHAR)));
        WCHAR small[2] = {};
        DWORD smallSize = sizeof(small);
        // Two characters are too few. The call fails but still sets the size to what is needed, so
        // a caller can allocate that much and ask again.
        QCOMPARE(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Kiosk", L"Name", RRF_RT_REG_SZ,
                     nullptr, small, &smallSize),
            LSTATUS(ERROR_MORE_DATA));
        QCOMPARE(smallSize, size);
        WCHAR text[16] = {};
        DWORD textSize = sizeof(text);
        QCOMPARE(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Kiosk", L"Name", RRF_RT_REG_SZ,
                     nullptr, text, &textSize),
            LSTATUS(ERROR_SUCCESS));
        qunsetenv("KIOSK_WIN32_REGISTRY");
        QCOMPARE(std::wstring(text), std::wstring(L"Küche"));
    }

    void commandLineGivesArgumentsBackUnchanged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList {"a", "b", "ü"};
        QTest::newRow("blanks") << QStringList {"two words", "tab\there"};
        QTest::newRow("quotes") << QStringList {"quote\"inside", "\""};
        // Backslashes are special only in front of a quote. A trailing one would escape a closing
        // quote put after it, so quoting has to double it there, while the one in "a\b" stays
        // single.
        QTest::newRow("backslashes") << QStringList {"trailing\\", "back\\\\\"slash", "a\\b"};
        QTest::newRow("empty") << QStringList {"", "x", ""};
        QTest::newRow("beyond the BMP") << QStringList {"€😀"};
    }

    void commandLineGivesArgumentsBackUnchanged()
    {
        QFETCH(QStringList, arguments);
        // The program's path contains a blank and must still come back as a single first argument.
        std::vector<std::string> all {"/opt/kiosk dir/tavonikiosk"};
        for (const QString &argument : arguments)
            all.push_back(argument.toStdString());
        win32qt::setCommandLine(all);
        // The scope operator is needed because the new variable hides the function of the same
        // name.
        const std::vector<std::wstring> split = ::split(GetCommandLineW());
        QCOMPARE(split.size(), all.size());
        QCOMPARE(split[0], std::wstring(L"/opt/kiosk dir/tavonikiosk"));
        for (qsizetype i = 0; i < arguments.size(); ++i)
            QCOMPARE(QString::fromStdWString(split[size_t(i) + 1]), arguments[i]);
    }

    // Before a quote, each pair of backslashes gives one backslash. Three and a quote give one
    // backslash and a literal quote; four and a quote give two, and the quote opens a quoted part,
    // so "b c" stays together. Elsewhere backslashes count as they are.
    void splitsCommandLinesByTheRuntimeRules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quoted") << "prog \"abc\" d e" << QStringList {"abc", "d", "e"};
        QTest::newRow("backslashes without quote")
            << "prog a\\\\b d\"e f\"g h" << QStringList {"a\\\\b", "de fg", "h"};
        QTest::newRow("odd backslashes before quote")
            << "prog a\\\\\\\"b c d" << QStringList {"a\\\"b", "c", "d"};
        QTest::newRow("even backslashes before quote")
            << "prog a\\\\\\\\\"b c\" d e" << QStringList {"a\\\\b c", "d", "e"};
        // A doubled quote inside quotes gives one quote character and the quoted part goes on, so
        // the blanks up to the end of the line belong to this argument.
        QTest::newRow("doubled quote inside quotes")
            << "prog a\"b\"\" c d" << QStringList {"ab\" c d"};
        QTest::newRow("quoted program name")
            << "\"C:\\Program Files\\k.exe\" x" << QStringList {"x"};
        QTest::newRow("empty quoted") << "prog \"\" \"\"" << QStringList {"", ""};
    }

    void splitsCommandLinesByTheRuntimeRules()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        const std::vector<std::wstring> split = ::split(line.toStdWString().c_str());
        QStringList actual;
        // Starts at 1 because the expected lists leave out the program name.
        for (size_t i = 1; i < split.size(); ++i)
            actual << QString::fromStdWString(split[i]);
        QCOMPARE(actual, expected);
    }

    void bytesThatAreNotUtf8CannotBeConvertedBack()
    {
        // The byte 0xff occurs in no valid UTF-8 text. The argument must still be kept in its
        // place, in a form that the strict conversion below refuses.
        win32qt::setCommandLine({"prog", "ok", "bad\xff"});
        const std::vector<std::wstring> split = ::split(GetCommandLineW());
        QCOMPARE(split.size(), size_t(3));
        char buffer[16];
        QCOMPARE(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, split[2].c_str(), -1, buffer,
                     sizeof buffer, nullptr, nullptr),
            0);
        QCOMPARE(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
        // A length of -1 includes the terminator, so "ok" needs 3 bytes. The damaged neighbour
        // does not affect it.
        QCOMPARE(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, split[1].c_str(), -1, buffer,
                     sizeof buffer, nullptr, nullptr),
            3);
    }

    void convertsWideTextToUtf8_data()
    {
        QTest::addColumn<std::wstring>("input");
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QByteArray>("expected"); // null: the call fails
        QTest::addColumn<DWORD>("error");
        QTest::newRow("umlaut") << std::wstring(L"ü") << DWORD(WC_ERR_INVALID_CHARS) << 16
                                << QByteArray("\xc3\xbc", 2) << DWORD(0);
        QTest::newRow("beyond the BMP") << std::wstring(L"😀") << DWORD(0) << 16
                                        << QByteArray("\xf0\x9f\x98\x80", 4) << DWORD(0);
        // Half of a surrogate pair is not a character. The strict flag makes the call fail, while
        // without it the replacement character U+FFFD is written, EF BF BD in UTF-8.
        QTest::newRow("lone surrogate, strict")
            << std::wstring(1, wchar_t(0xD800)) << DWORD(WC_ERR_INVALID_CHARS) << 16 << QByteArray()
            << DWORD(ERROR_NO_UNICODE_TRANSLATION);
        QTest::newRow("lone surrogate, lenient") << std::wstring(1, wchar_t(0xD800)) << DWORD(0)
                                                 << 16 << QByteArray("\xef\xbf\xbd", 3) << DWORD(0);
        QTest::newRow("buffer too small") << std::wstring(L"abc") << DWORD(0) << 2 << QByteArray()
                                          << DWORD(ERROR_INSUFFICIENT_BUFFER);
    }

    void convertsWideTextToUtf8()
    {
        QFETCH(std::wstring, input);
        QFETCH(DWORD, flags);
        QFETCH(int, bufferSize);
        QFETCH(QByteArray, expected);
        QFETCH(DWORD, error);
        QByteArray buffer(bufferSize, '\0');
        // The length is given explicitly, so no terminator is counted: "ü" gives 2 bytes, and
        // "abc" needs 3 and fails with room for 2.
        const int written = WideCharToMultiByte(CP_UTF8, flags, input.c_str(),
            static_cast<int>(input.size()), buffer.data(), bufferSize, nullptr, nullptr);
        if (expected.isNull()) {
            QCOMPARE(written, 0);
            QCOMPARE(GetLastError(), error);
        } else {
            QCOMPARE(buffer.left(written), expected);
            // With a buffer size of 0 nothing is written and the needed size is returned, which
            // has to equal what the real conversion wrote.
            QCOMPARE(WideCharToMultiByte(CP_UTF8, flags, input.c_str(),
                         static_cast<int>(input.size()), nullptr, 0, nullptr, nullptr),
                written);
        }
    }

    void keepsTitleBarAttributes()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        const BOOL dark = TRUE;
        QCOMPARE(
            DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark), S_OK);
        const auto stored = win32qt::windowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE);
        QVERIFY(stored && stored->size() == sizeof(BOOL));
        BOOL readBack = FALSE;
        QCOMPARE(DwmGetWindowAttribute(
                     window, DWMWA_USE_IMMERSIVE_DARK_MODE, &readBack, sizeof readBack),
            S_OK);
        QCOMPARE(readBack, TRUE);
        // The attribute is a BOOL, so a size of 1 byte is refused even though the pointer is good.
        QCOMPARE(
            DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, 1), E_INVALIDARG);
        QCOMPARE(
            DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, nullptr, 4), E_POINTER);
        QCOMPARE(
            DwmSetWindowAttribute(reinterpret_cast<HWND>(0x1), 20, &dark, sizeof dark), E_HANDLE);
    }

    void looksUpSystemLibraryFunctions()
    {
        HWND window = makeWindow({0, 0, 100, 100});
        HMODULE user32 = LoadLibraryW(L"User32.dll");
        QVERIFY(user32);
        using Enable = BOOL(WINAPI *)(HWND);
        // The detour through a plain function pointer type keeps compilers from warning about a
        // cast between unlike function types.
        auto enable = reinterpret_cast<Enable>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
        QVERIFY(enable);
        QCOMPARE(enable(window), TRUE);
        QVERIFY(win32qt::nonClientDpiScalingEnabled(window));
        QVERIFY(!GetProcAddress(user32, "NoSuchFunction"));
        QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        QVERIFY(FreeLibrary(user32));
        QVERIFY(!LoadLibraryW(L"nothing.dll"));
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }

    void pairsComInitialisation()
    {
        const int before = win32qt::comInitialisationCount();
        // The thread may already be initialised when the case starts, so the first answer depends
        // on the count: S_OK for the first initialisation, S_FALSE for a repeated one.
        QCOMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), before == 0 ? S_OK : S_FALSE);
        QCOMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // Another threading mode is refused and not counted. So the three calls need only two
        // CoUninitialize, one for each that succeeded, S_FALSE included.
        QCOMPARE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        QCOMPARE(win32qt::comInitialisationCount(), before);
    }

    // The main screen covers 2880 x 1620 physical pixels at 144 DPI, and the side screen runs from
    // 2880 to 4800.
    void findsMonitorsInPhysicalPixels()
    {
        HMONITOR main = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST);
        HMONITOR side = MonitorFromPoint({3000, 10}, MONITOR_DEFAULTTONEAREST);
        QVERIFY(main && side && main != side);
        QCOMPARE(win32qt::screenFromMonitor(main)->name(), QStringLiteral("Main"));
        QCOMPARE(win32qt::screenFromMonitor(side)->name(), QStringLiteral("Side"));
        QCOMPARE(win32qt::dpiOfScreen(win32qt::screenFromMonitor(main)), UINT(144));
        // The point lies on no screen. The flag decides between the nearest monitor, here the main
        // one, and null.
        QCOMPARE(MonitorFromPoint({-500, -500}, MONITOR_DEFAULTTONEAREST), main);
        QCOMPARE(MonitorFromPoint({-500, -500}, MONITOR_DEFAULTTONULL), HMONITOR(nullptr));
        MONITORINFO info {};
        // The structure's size has to be filled in before the call, because GetMonitorInfoW uses
        // it to tell which version of the structure it was given.
        info.cbSize = sizeof info;
        QVERIFY(GetMonitorInfoW(side, &info));
        QCOMPARE(info.rcMonitor.left, LONG(2880));
        QCOMPARE(info.rcMonitor.right, LONG(4800));
        QVERIFY(GetMonitorInfoW(main, &info));
        QCOMPARE(info.rcMonitor.right, LONG(2880));
        QCOMPARE(info.rcMonitor.bottom, LONG(1620));
        QCOMPARE(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    }
};

// The figures in the cases hold only for this arrangement: a primary screen "Main" at 144 DPI, and
// "Side" at 96 DPI beginning at x = 2880. Changing the screens means recalculating them.
KIOSK_TWO_SCREEN_TEST_MAIN(TestWin32Layer)

#include "tst_win32_layer.moc"

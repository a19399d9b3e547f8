// The message queue of the UI thread, run on the Qt event loop.

#include "layer_state.h"
#include "trace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace win32layer;

namespace {

DWORD tickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool matches(const MSG &message, HWND filter, UINT first, UINT last)
{
    if (filter) {
        // A window's filter takes its own messages and those of its children.
        LayerState &state = LayerState::instance();
        bool related = false;
        for (HWND h = message.hwnd; h && !related;) {
            related = h == filter;
            const WindowRecord *record = state.find(h);
            h = record ? record->parent : nullptr;
        }
        if (!related)
            return false;
    }
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

void wake()
{
    LayerState &state = LayerState::instance();
    if (state.waitingLoop) {
        state.wokenByPost = true;
        state.waitingLoop->quit();
    }
}

// What Qt's X11 platform plugin says just before it ends the process, on its own, when its
// connection to the display has broken.
constexpr QLatin1String kDisplayBroke("The X11 connection broke");

bool watchingForDisplayLoss = false;
std::atomic<QtMessageHandler> nextHandler {nullptr};
thread_local bool inDisplayWatch = false;

[[noreturn]] void endForLostDisplay()
{
    LayerState &state = LayerState::instance();
    trace({{"call", "DisplayLost"}});
    // As at the end of a Windows session: each window gets its WM_DESTROY, so the program
    // releases its engine and the application ends its work.
    for (HWND window : state.topLevelWindows())
        DestroyWindow(window);
    const int code = state.quitCode.value_or(0);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

void displayWatch(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A handler installed after this one may hand messages back to it: each goes on once.
    if (inDisplayWatch)
        return;
    inDisplayWatch = true;
    if (QtMessageHandler next = nextHandler.load())
        next(type, context, message);
    inDisplayWatch = false;
    if (type == QtWarningMsg && message.startsWith(kDisplayBroke) && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        endForLostDisplay();
}

// Keeps the watch first in line, whichever handler was installed since the last wait.
void keepDisplayWatch()
{
    if (!watchingForDisplayLoss)
        return;
    const QtMessageHandler current = qInstallMessageHandler(displayWatch);
    if (current != displayWatch)
        nextHandler.store(current);
}

} // namespace

namespace win32qt {

void endWithTheProgramWhenTheDisplayGoes()
{
    watchingForDisplayLoss = true;
    keepDisplayWatch();
}

namespace {

// The pipe through which a termination signal reaches the event loop: a signal handler may
// only write a byte.
int terminationPipe[2] = {-1, -1};

void noteTermination(int signal)
{
    const char code = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &code, 1);
}

} // namespace

void endWithTheProgramOnTermination()
{
    if (terminationPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        terminationPipe[0] = terminationPipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(
        terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char codes[16];
        int signal = 0;
        for (ssize_t n; (n = ::read(terminationPipe[0], codes, sizeof codes)) > 0;)
            signal = codes[n - 1];
        trace({{"call", "Terminate"}, {"signal", signal}});
        // As a window manager closes a window: each top-level window is asked to close, and
        // the program ends through its own message loop.
        LayerState &state = LayerState::instance();
        const auto windows = state.topLevelWindows();
        for (HWND window : windows)
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (windows.empty())
            PostQuitMessage(0);
    });
    struct sigaction action = {};
    action.sa_handler = &noteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace win32qt

extern "C" {

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    LayerState &state = LayerState::instance();
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWnd && !state.find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
            if (matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax)) {
                *lpMsg = *it;
                state.queue.erase(it);
                return TRUE;
            }
        }
        if (state.quitCode) {
            *lpMsg = MSG {};
            lpMsg->message = WM_QUIT;
            lpMsg->wParam = static_cast<WPARAM>(*state.quitCode);
            lpMsg->time = tickCount();
            state.quitCode.reset();
            trace({{"call", "GetMessageW"}, {"message", "WM_QUIT"}});
            return FALSE;
        }
        if (state.applicationExitCode || !QCoreApplication::instance()) {
            // The application asked the event loop to end (QCoreApplication::exit): for the
            // program that is the quit message.
            *lpMsg = MSG {};
            lpMsg->message = WM_QUIT;
            lpMsg->wParam = static_cast<WPARAM>(state.applicationExitCode.value_or(0));
            lpMsg->time = tickCount();
            return FALSE;
        }
        keepDisplayWatch();
        QEventLoop loop;
        state.waitingLoop = &loop;
        state.wokenByPost = false;
        const int code = loop.exec();
        state.waitingLoop = nullptr;
        if (!state.wokenByPost) {
            state.applicationExitCode = code;
            trace({{"call", "GetMessageW"}, {"applicationExit", code}});
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG *)
{
    // Keyboard input reaches the engine's view through Qt; there are no key messages to
    // turn into characters.
    return FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG *lpMsg)
{
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    WindowRecord *record = LayerState::instance().find(lpMsg->hwnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC procedure = record->procedure ? record->procedure : DefWindowProcW;
    return procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LayerState &state = LayerState::instance();
    if (hWnd && !state.find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG message {};
    message.hwnd = hWnd;
    message.message = Msg;
    message.wParam = wParam;
    message.lParam = lParam;
    message.time = tickCount();
    state.queue.push_back(message);
    wake();
    return TRUE;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord *record = LayerState::instance().find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC procedure = record->procedure ? record->procedure : DefWindowProcW;
    return procedure(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode)
{
    // As on Windows, the quit message comes after the messages already posted.
    LayerState::instance().quitCode = nExitCode;
    trace({{"call", "PostQuitMessage"}, {"code", nExitCode}});
    wake();
}

} // extern "C"

// The process entry of a Win32 program on Linux: it makes the Qt application that the
// layer's windows and message queue live on, then runs the program's wWinMain.

#include "platform/engine/engine.h"
#include "platform/win32/win32_qt.h"

#include <windows.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// How the C library's heap serves a program that runs for days. Blocks of 4 MiB and more
// (a decoded picture, a screen-wide painting, the buffers of a large reply) get mappings of
// their own, given back when freed; by default the library raises that threshold to the
// largest block freed so far, and such blocks then stay in the heap for good. The heap's free
// top is given back only beyond 32 MiB, so that the many middle-sized frees of a menu's load
// do not hand pages back only to fault them in again.
void tuneTheHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

} // namespace

int main(int, char **)
{
    tuneTheHeap();
    platform::Engine::ensureApplication();
    // Windows end a program only through its message loop: closing the last window must
    // not end Qt's event processing behind the program's back.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A display that goes away ends the program through its windows, as on Windows.
    win32qt::endWithTheProgramWhenTheDisplayGoes();
    // So does a request to terminate (a service manager's stop, Ctrl+C, a closed terminal).
    win32qt::endWithTheProgramOnTermination();

    const int result
        = wWinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWDEFAULT);

    // Windows closed from inside their own events are deleted once the loop has stopped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // When the application ended the loop itself, its code is the process's.
    if (const std::optional<int> code = win32qt::applicationExitCode(); code && *code != 0)
        return *code;
    return result;
}

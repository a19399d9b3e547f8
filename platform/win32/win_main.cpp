// The process entry of a Win32 program on Linux: it makes the Qt application that the
// layer's windows and message queue live on, then runs the program's wWinMain.

#include "platform/engine/engine.h"
#include "platform/win32/win32_qt.h"

#include <windows.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

int main(int, char **)
{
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

#include "engine_host_window.h"
#include "engine_project.h"
#include "utils.h"

#include <windows.h>

#include <objbase.h>

#include <memory>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Diagnostics go to the console of whoever started the program; with none, only a
    // debugger gets a console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        OpenDebugConsole();

    // The thread is a single-threaded COM apartment, as the plugins expect.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.entrypointArguments = ProgramArguments();

    auto window = std::make_unique<EngineHostWindow>(project);
    const Win32Window::Point origin {10, 10};
    const Win32Window::Size size {1280, 720};

    int exitCode = 1;
    if (window->Open(L"corvantakiosk", origin, size)) {
        window->SetExitOnClose(true);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        CoUninitialize();
        exitCode = 0;
    }

    window.reset();
    return exitCode;
}

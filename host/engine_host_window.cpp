/*
 * Hosts the engine's view inside a Win32 window. Creation builds the engine and its view
 * controller, registers the plugins, adopts the view's window as content, and reveals the window
 * only when the first frame is ready. From then until destruction, messages go to the engine
 * before the base class.
 */
#include "engine_host_window.h"

#include "native_plugins.h"

#include <vector>

EngineHostWindow::EngineHostWindow(const EngineProject &project)
    : project(project)
{ }

EngineHostWindow::~EngineHostWindow()
{
    // Runs before the base class is torn down, and does nothing if BeforeDestroy() already
    // released the controller.
    viewController.reset();
}

bool EngineHostWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate())
        return false;

    const RECT frame = ClientRect();
    // Has to live until KioskEngineCreate() has read the properties, which may point into it.
    std::vector<const char *> arguments;
    const KioskEngineProperties properties = project.EngineProperties(arguments);
    // The view controller takes the engine, even when it cannot make the view.
    KioskEngineRef engine = KioskEngineCreate(&properties);
    viewController.reset(engine
            ? KioskViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, engine)
            : nullptr);
    if (!viewController || !KioskViewControllerGetEngine(viewController.get())
        || !KioskViewControllerGetView(viewController.get()))
        return false;

    RegisterNativePlugins(KioskViewControllerGetEngine(viewController.get()));
    AdoptContent(KioskViewGetHWND(KioskViewControllerGetView(viewController.get())));

    // Set before the redraw is forced, so that the first frame cannot pass without revealing the
    // window.
    KioskEngineSetNextFrameCallback(
        KioskViewControllerGetEngine(viewController.get()),
        [](void *window) { static_cast<EngineHostWindow *>(window)->Reveal(); }, this);

    // The engine may not draw until something asks for a frame.
    KioskViewControllerForceRedraw(viewController.get());
    return true;
}

void EngineHostWindow::BeforeDestroy()
{
    // Releasing the view controller shuts the engine down.
    viewController.reset();
}

LRESULT EngineHostWindow::HandleMessage(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // The engine sees top-level messages first.
    if (viewController) {
        LRESULT result = 0;
        // A message the engine handles ends here with the engine's result and never reaches the
        // base class.
        if (KioskViewControllerHandleTopLevelWindowProc(
                viewController.get(), window, message, wparam, lparam, &result))
            return result;
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (viewController)
            KioskEngineReloadSystemFonts(KioskViewControllerGetEngine(viewController.get()));
        // Breaks instead of returning, so the base class still gets the message.
        break;
    }

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

#pragma once

#include "engine_project.h"
#include "win32_window.h"

#include "platform/embedding/engine_embedding.h"

#include <memory>

// The main window: its client area is the engine's view. It starts the engine when the
// native window exists, registers the native plugins, and shows itself once the engine has
// drawn its first frame.
class EngineHostWindow : public Win32Window
{
public:
    explicit EngineHostWindow(const EngineProject &project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleMessage(
        HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    struct ViewControllerRelease
    {
        void operator()(KioskViewControllerRef controller) const
        {
            KioskViewControllerDestroy(controller);
        }
    };
    using ViewController = std::unique_ptr<KioskViewController, ViewControllerRelease>;

    EngineProject project;
    // Owns the engine and its view.
    ViewController viewController;
};

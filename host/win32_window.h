#pragma once

#include <windows.h>

#include <string>

// A DPI-aware top-level window that routes its messages to a virtual handler. The window's
// whole client area can be given to one child window, its content.
class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the native window, hidden, at origin and size given in logical units (96 per
    // inch) and scaled for the monitor nearest to origin. Any earlier native window of this
    // object goes first. True when the window and its content were created.
    bool Open(const std::wstring &title, const Point &origin, const Size &size);
    // Destroys the native window; with no window object left, unregisters the class.
    void TearDown();
    RECT ClientRect();
    // Makes content the child that fills the client area.
    void AdoptContent(HWND content);
    // When true, destroying the window ends the message loop.
    void SetExitOnClose(bool quit);
    void Reveal();
    HWND WindowHandle() const { return windowHandle; }

    // The window procedure of the class.
    static LRESULT CALLBACK RouteMessage(
        HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    // How many window objects exist.
    static int liveWindowCount;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Called once the native window exists; false makes Open fail.
    virtual bool AfterCreate();
    // Called before the native window is destroyed.
    virtual void BeforeDestroy();

private:
    static Win32Window *FromHandle(HWND window) noexcept;

    bool exitOnClose = false;
    HWND windowHandle = nullptr;
    HWND childContent = nullptr;
};

// Whether the window class is registered; one for the process, made on first use.
class WindowClassRegistry
{
public:
    static WindowClassRegistry &Instance();
    bool registered = false;

private:
    WindowClassRegistry() = default;
};

// Gives the window a dark or light title bar after the user's app theme setting.
void ApplySystemTheme(HWND window);

/*
 * Wraps a native top-level window in an object and routes its messages to that object's virtual
 * handler. Open registers the shared window class if needed, creates the window and passes the
 * object along; RouteMessage stores that pointer in the window during WM_NCCREATE and finds it
 * again for later messages. Closing can start from TearDown or from Windows, and both ways pass
 * through WM_DESTROY, which calls TearDown again. The class registration is shared by the window
 * objects and ends with the last of them.
 */
#include "win32_window.h"

#include "resource.h"

#include "platform/embedding/engine_embedding.h"

#include <windows.h>

#include <dwmapi.h>

namespace {

constexpr const wchar_t kWindowClassName[] = L"KIOSK_RUNNER_WIN32_WINDOW";

// The title-bar attribute for dark mode; older SDK headers do not name it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

constexpr const wchar_t kThemeKey[]
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

int Scale(unsigned int source, double scale)
{
    // Whole pixels, cut toward zero.
    return static_cast<int>(source * scale);
}

// Lets Windows scale the title bar and borders with the monitor's DPI, where the system
// offers it (Windows 10 1607 and later).
void EnableNonClientDpiScalingIfAvailable(HWND window)
{
    // Looked up at run time, because linking to the function directly would keep the program from
    // starting on a Windows without it.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

} // namespace

int Win32Window::liveWindowCount = 0;

WindowClassRegistry &WindowClassRegistry::Instance()
{
    static WindowClassRegistry registry;
    return registry;
}

Win32Window::Win32Window()
{
    ++liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down first, so that TearDown sees zero for the last object and unregisters the
    // class. The derived part is already gone here, so BeforeDestroy runs in its base form.
    --liveWindowCount;
    TearDown();
}

bool Win32Window::Open(const std::wstring &title, const Point &origin, const Size &size)
{
    // This object is itself counted, so the class stays registered through this call.
    TearDown();

    WindowClassRegistry &registry = WindowClassRegistry::Instance();
    if (!registry.registered) {
        WNDCLASSW windowClass {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = RouteMessage;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        // A class left registered by an earlier run of this code is as good as a new one.
        registry.registered
            = RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }

    // The monitor is chosen by the unscaled origin. At 144 DPI the scale is 1.5, and a width of
    // 1280 becomes 1920 pixels.
    const POINT target {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = KioskGetDpiForMonitor(monitor) / 96.0;

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
        Scale(origin.x, scale), Scale(origin.y, scale), Scale(size.width, scale),
        Scale(size.height, scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplySystemTheme(window);
    return AfterCreate();
}

void Win32Window::TearDown()
{
    // May run twice for one window: DestroyWindow sends WM_DESTROY before it returns, and that
    // handler calls TearDown again. An override must bear a repeated call.
    BeforeDestroy();
    if (windowHandle) {
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (liveWindowCount == 0) {
        UnregisterClassW(kWindowClassName, nullptr);
        WindowClassRegistry::Instance().registered = false;
    }
}

RECT Win32Window::ClientRect()
{
    RECT frame {};
    GetClientRect(windowHandle, &frame);
    return frame;
}

void Win32Window::AdoptContent(HWND content)
{
    childContent = content;
    // Comes before the move, as a child's position is taken relative to its parent's client area.
    SetParent(content, windowHandle);
    const RECT frame = ClientRect();
    MoveWindow(
        content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(childContent);
}

void Win32Window::SetExitOnClose(bool quit)
{
    exitOnClose = quit;
}

void Win32Window::Reveal()
{
    ShowWindow(windowHandle, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::RouteMessage(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // A few messages arrive before WM_NCCREATE; they find no stored pointer and get the default
    // handling. The handle is set here, so handlers can use it before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(
            window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientDpiScalingIfAvailable(window);
        if (auto *that = static_cast<Win32Window *>(create->lpCreateParams))
            that->windowHandle = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that the TearDown below does not destroy a window already being
        // destroyed.
        windowHandle = nullptr;
        TearDown();
        if (exitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows suggests a rectangle scaled for the new DPI; taking it keeps the window's
        // apparent size.
        const auto *suggested = reinterpret_cast<RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
            suggested->right - suggested->left, suggested->bottom - suggested->top,
            SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        const RECT frame = ClientRect();
        if (childContent)
            MoveWindow(childContent, frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top, TRUE);
        return 0;
    }

    case WM_ACTIVATE:
        // Keyboard input goes to the focused window, so the focus is handed on from the frame to
        // the content.
        if (childContent)
            SetFocus(childContent);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    }

    return DefWindowProcW(windowHandle, message, wparam, lparam);
}

bool Win32Window::AfterCreate()
{
    return true;
}

void Win32Window::BeforeDestroy()
{ }

Win32Window *Win32Window::FromHandle(HWND window) noexcept
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void ApplySystemTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue,
        RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    // Without a readable DWORD setting the title bar stays as it is.
    if (status != ERROR_SUCCESS)
        return;
    // The setting says light and the attribute says dark, so 0 becomes TRUE.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

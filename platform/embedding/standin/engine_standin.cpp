// A stand-in of the engine embedding library for Windows builds of the host made without
// the engine: enough to link the host and to let its window open. The engine loads
// nothing; its view is a plain child window, and it reports a frame as soon as the loop
// runs, so that the host shows its window.

#include "platform/embedding/engine_embedding.h"

#include <windows.h>

#include <shellscalingapi.h>

#include <map>
#include <memory>
#include <string>

struct KioskEngine
{
    std::wstring aotLibraryPath;
    void (*frameCallback)(void *) = nullptr;
    void *frameUserData = nullptr;
    std::map<std::string, int> registrars;
};

// The window is created and destroyed by the controller functions; this struct only carries its
// handle.
struct KioskView
{
    HWND window = nullptr;
};

struct KioskViewController
{
    std::unique_ptr<KioskEngine> engine;
    KioskView view;
};

namespace {

constexpr const wchar_t kViewClassName[] = L"KIOSK_ENGINE_VIEW";
// Messages from WM_APP upwards are left to applications, so this one cannot clash with a system
// message.
constexpr UINT kFrameMessage = WM_APP + 1;

// Handles the frame message that KioskViewControllerForceRedraw posts and leaves the rest to
// Windows. The engine is found through the window's user data, which is null until
// KioskViewControllerCreate sets it, so messages during creation find no engine.
LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kFrameMessage) {
        auto *engine = reinterpret_cast<KioskEngine *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (engine && engine->frameCallback) {
            auto callback = engine->frameCallback;
            // Cleared before the call, so the callback fires once and may itself register the next
            // one without having it wiped on return.
            engine->frameCallback = nullptr;
            callback(engine->frameUserData);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterViewClass()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = ViewProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows expects a system colour used as a class brush to be passed as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kViewClassName;
    // The class outlives a controller, so a second controller finds it registered already; that
    // counts as success.
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Relative paths are relative to the folder of the program.
std::wstring ProgramRelative(const wchar_t *path)
{
    if (!path)
        return {};
    std::wstring text = path;
    // A drive letter ("C:\kiosk\app.dll") or a leading backslash marks a path that is used as it
    // stands.
    if (text.size() > 1 && (text[1] == L':' || text[0] == L'\\'))
        return text;
    wchar_t program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program, length);
    const size_t slash = folder.find_last_of(L"\\/");
    // The cut keeps the trailing separator: "C:\kiosk\host.exe" gives "C:\kiosk\", and
    // "data\app.dll" then becomes "C:\kiosk\data\app.dll".
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    return folder + text;
}

} // namespace

extern "C" {

KioskEngineRef KioskEngineCreate(const KioskEngineProperties *properties)
{
    if (!properties)
        return nullptr;
    auto engine = std::make_unique<KioskEngine>();
    engine->aotLibraryPath = ProgramRelative(properties->aot_library_path);
    // Only the module's presence is checked. It is not loaded, and the asset and ICU paths are not
    // looked at.
    if (GetFileAttributesW(engine->aotLibraryPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    return engine.release();
}

bool KioskEngineDestroy(KioskEngineRef engine)
{
    std::unique_ptr<KioskEngine> owned(engine);
    return true;
}

KioskViewControllerRef KioskViewControllerCreate(int width, int height, KioskEngineRef engine)
{
    // The engine is owned from here on, so each failure return frees it and the caller must not
    // use or destroy it again.
    std::unique_ptr<KioskEngine> owned(engine);
    if (!owned || !RegisterViewClass())
        return nullptr;
    auto controller = std::make_unique<KioskViewController>();
    // Without a parent the window has to start as a popup. It stays hidden, lacking WS_VISIBLE,
    // until KioskViewGetHWND turns it into a child.
    controller->view.window = CreateWindowExW(0, kViewClassName, L"", WS_POPUP, 0, 0, width, height,
        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!controller->view.window)
        return nullptr;
    controller->engine = std::move(owned);
    // Links the window to its engine for ViewProcedure. The pointer is good for as long as the
    // controller lives.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(controller->engine.get()));
    return controller.release();
}

void KioskViewControllerDestroy(KioskViewControllerRef controller)
{
    std::unique_ptr<KioskViewController> owned(controller);
    // The host's window may have taken its child down already, hence the IsWindow test. The engine
    // is freed only when `owned` leaves scope, so messages sent during DestroyWindow still find
    // it.
    if (owned && owned->view.window && IsWindow(owned->view.window))
        DestroyWindow(owned->view.window);
}

KioskEngineRef KioskViewControllerGetEngine(KioskViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

KioskViewRef KioskViewControllerGetView(KioskViewControllerRef controller)
{
    return controller && controller->view.window ? &controller->view : nullptr;
}

// Posts and does not send, so the frame callback runs later from the message loop and never inside
// this call.
void KioskViewControllerForceRedraw(KioskViewControllerRef controller)
{
    if (controller && controller->view.window)
        PostMessageW(controller->view.window, kFrameMessage, 0, 0);
}

bool KioskViewControllerHandleTopLevelWindowProc(
    KioskViewControllerRef, HWND, UINT, WPARAM, LPARAM, LRESULT *)
{
    return false;
}

// Has a side effect: each call replaces the window's whole style, which drops WS_POPUP and makes
// the view visible.
HWND KioskViewGetHWND(KioskViewRef view)
{
    if (!view)
        return nullptr;
    // A child from here on, as the host makes it part of its own window.
    SetWindowLongPtrW(view->window, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    return view->window;
}

void KioskEngineReloadSystemFonts(KioskEngineRef)
{ }

void KioskEngineSetNextFrameCallback(
    KioskEngineRef engine, void (*callback)(void *), void *user_data)
{
    if (!engine)
        return;
    // Replaces a callback still waiting; null withdraws it. Nothing is posted here, so it runs
    // when the next frame message arrives.
    engine->frameCallback = callback;
    engine->frameUserData = user_data;
}

KioskPluginRegistrarRef KioskEngineGetPluginRegistrar(
    KioskEngineRef engine, const char *plugin_name)
{
    if (!engine || !plugin_name)
        return nullptr;
    // Any non-null handle serves: the stand-in plugins keep nothing.
    auto [entry, added] = engine->registrars.emplace(plugin_name, 0);
    // The handle is the address of the map's value. Map nodes do not move, so it stays valid while
    // other names are added, and asking for the same name again gives the same handle. It ends
    // with the engine.
    return reinterpret_cast<KioskPluginRegistrarRef>(&entry->second);
}

UINT KioskGetDpiForMonitor(HMONITOR monitor)
{
    UINT dpiX = 96;
    UINT dpiY = 96;
    // On failure the answer is 96, which stands for 100 % scaling.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
}

void KioskResyncOutputStreams(void)
{ }

} // extern "C"

// Modules and resources: the system libraries that a Win32 program looks functions up in,
// and the program's own icon resources.

#include "layer_state.h"

#include <dwmapi.h>

#include <QFile>
#include <QIcon>

#include <cstring>
#include <map>
#include <vector>

using namespace win32layer;

namespace {

// Pseudo handles: the program itself, then one per system library.
const uintptr_t kProgramModule = 0x400000;
// A system module's handle is this base plus its index in systemModules(), so the third entry,
// dwmapi, is 0x7ff00002. These values are not addresses and must not be dereferenced.
const uintptr_t kFirstSystemModule = 0x7ff00000;

struct SystemModule
{
    const wchar_t *name;
    std::vector<std::pair<const char *, FARPROC>> exports;
    // Raised by LoadLibraryW and lowered by FreeLibrary. Reaching zero unloads nothing; the count
    // just decides whether a further FreeLibrary call is accepted.
    int references = 0;
};

template<typename F>
FARPROC asFarProc(F function)
{
    // Casting by way of void (*)() keeps compilers from warning about unlike function types. The
    // caller of GetProcAddress must cast the pointer back to the function's real type before
    // calling through it.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

std::vector<SystemModule> &systemModules()
{
    // Built at the first call. The order and the size must then stay as they are, because handles
    // are positions in this list and systemModule() hands out pointers into it.
    static std::vector<SystemModule> modules = {
        {L"user32",
            {{"EnableNonClientDpiScaling", asFarProc(&EnableNonClientDpiScaling)},
                {"GetDpiForWindow", asFarProc(&GetDpiForWindow)}}},
        {L"kernel32", {}},
        {L"dwmapi", {{"DwmSetWindowAttribute", asFarProc(&DwmSetWindowAttribute)}}},
        {L"shell32", {}},
        {L"advapi32", {}},
        {L"ole32", {}},
    };
    return modules;
}

SystemModule *systemModule(LPCWSTR fileName)
{
    if (!fileName)
        return nullptr;
    std::wstring name = lowerAscii(fileName);
    // "User32.DLL" is looked up as "user32". A name that is nothing but ".dll" keeps its text, and
    // a name with a directory in front matches no entry, since the whole string is compared.
    if (name.size() > 4 && name.ends_with(L".dll"))
        name.resize(name.size() - 4);
    for (SystemModule &module : systemModules()) {
        if (name == module.name)
            return &module;
    }
    return nullptr;
}

SystemModule *systemModule(HMODULE handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    auto &modules = systemModules();
    // Null and the program's own handle lie below the base and give null here, so GetProcAddress
    // answers ERROR_MOD_NOT_FOUND for the program module.
    if (value < kFirstSystemModule || value >= kFirstSystemModule + modules.size())
        return nullptr;
    return &modules[value - kFirstSystemModule];
}

HMODULE handleOf(const SystemModule *module)
{
    // The reverse of the lookup by handle. The pointer must point into systemModules(), as the
    // index comes from the distance to the first element.
    return reinterpret_cast<HMODULE>(kFirstSystemModule + (module - systemModules().data()));
}

// Icon handles index this list: the Qt resource path of each icon loaded so far.
std::vector<QString> &loadedIcons()
{
    // Paths are appended and not removed, so a handle given out by LoadIconW stays good until the
    // process ends.
    static std::vector<QString> icons;
    return icons;
}

const DWORD kResourceNameNotFound = 1814;

} // namespace

namespace win32layer {

QIcon iconForHandle(HICON icon)
{
    const auto index = reinterpret_cast<uintptr_t>(icon);
    const auto &icons = loadedIcons();
    // Handles count from one, which leaves null free to mean failure: handle 1 is element 0. An
    // empty path stands for a system icon and gives an empty QIcon, as an unknown handle does.
    if (index == 0 || index > icons.size() || icons[index - 1].isEmpty())
        return {};
    return QIcon(icons[index - 1]);
}

Qt::CursorShape cursorForHandle(HCURSOR)
{
    // The only cursor the program asks for is the arrow.
    return Qt::ArrowCursor;
}

} // namespace win32layer

extern "C" {

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(kProgramModule);
    // A listed module is found whether or not LoadLibraryW was called for it, and its reference
    // count is left alone.
    if (SystemModule *module = systemModule(lpModuleName))
        return handleOf(module);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    SystemModule *module = systemModule(lpLibFileName);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++module->references;
    return handleOf(module);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    SystemModule *module = systemModule(hModule);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // An ordinal is a small number stored in the pointer itself. It has to be ruled out before
    // strcmp, which would read it as an address.
    if (lpProcName && !IS_INTRESOURCE(lpProcName)) {
        for (const auto &[name, function] : module->exports) {
            if (std::strcmp(name, lpProcName) == 0)
                return function;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    SystemModule *module = systemModule(hLibModule);
    // A handle obtained through GetModuleHandleW alone has no reference to give back, so freeing
    // it fails instead of taking the count below zero.
    if (!module || module->references == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --module->references;
    return TRUE;
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    // The program's icon resources are Qt resources named by their id
    // (":/win32/icons/<id>.ico"), the counterpart of the resource script on Windows.
    QString path;
    if (!hInstance) {
        path = QString(); // a system icon: the window manager's default
    } else if (IS_INTRESOURCE(lpIconName)) {
        // Id 101 becomes ":/win32/icons/101.ico". The file is checked now, so a missing icon fails
        // at loading and not later when a window uses it.
        path = QStringLiteral(":/win32/icons/%1.ico").arg(reinterpret_cast<uintptr_t>(lpIconName));
        if (!QFile::exists(path)) {
            SetLastError(kResourceNameNotFound);
            return nullptr;
        }
    } else {
        SetLastError(kResourceNameNotFound);
        return nullptr;
    }
    auto &icons = loadedIcons();
    // Loading the same icon again returns the first handle and the list does not grow. The system
    // icons all have the empty path and therefore share one handle.
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i] == path)
            return reinterpret_cast<HICON>(i + 1);
    }
    icons.push_back(path);
    return reinterpret_cast<HICON>(icons.size());
}

HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR lpCursorName)
{
    if (!IS_INTRESOURCE(lpCursorName)) {
        SetLastError(kResourceNameNotFound);
        return nullptr;
    }
    // The id itself serves as the handle. cursorForHandle() ignores the value, and CreateWindowExW
    // just tests whether it is null.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(lpCursorName));
}

} // extern "C"

// Window classes, windows and their geometry, focus and visibility.

#include "backing_window.h"
#include "layer_state.h"
#include "trace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

using namespace win32layer;

namespace {

// Each thread has its own code, so a failure in one does not overwrite what another is about to
// read.
thread_local DWORD lastError = ERROR_SUCCESS;

// Used where a bad handle is the caller's error; plain find() serves where a missing window is a
// normal case. The returned pointer must be looked up again after a message is sent, since the
// program's procedure may destroy the window.
WindowRecord *validWindow(HWND handle)
{
    WindowRecord *record = LayerState::instance().find(handle);
    if (!record)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

// Classes are stored under their lower-case name. An atom in place of a name finds nothing,
// although RegisterClassW returns one, so windows are created by name.
WindowClass *findClass(LPCWSTR name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    auto &classes = LayerState::instance().classes;
    const auto it = classes.find(lowerAscii(name));
    return it == classes.end() ? nullptr : &it->second;
}

// Windows draws a child window only while every window above it is shown. Qt maps the child of
// a hidden window all the same and has it draw frames nobody sees, so a child's Qt window is
// shown only while its parent's is, and follows it.
bool parentShown(const WindowRecord &record)
{
    const WindowRecord *parent = LayerState::instance().find(record.parent);
    return !parent || (parent->window && parent->window->isVisible());
}

// Brings the Qt windows below a record in line with it, level by level. A child is updated before
// its own children, as they go by its new visibility.
void childrenFollow(const WindowRecord &record)
{
    const bool shown = record.window && record.window->isVisible();
    for (HWND handle : record.children) {
        WindowRecord *child = LayerState::instance().find(handle);
        if (!child || !child->window)
            continue;
        // WS_VISIBLE holds what the program asked for, isVisible() what is on screen. A child
        // hidden along with its parent keeps the bit and so comes back with it.
        const bool visible = shown && (child->style & WS_VISIBLE);
        if (child->window->isVisible() != visible)
            child->window->setVisible(visible);
        childrenFollow(*child);
    }
}

// What ShowWindow's command does to the Qt window itself.
void applyShowCommand(QWindow &window, int nCmdShow)
{
    // The commands differ in activation too: showing normally, restoring, maximising and the
    // default ask for it, while SW_SHOWNA, SW_SHOWNOACTIVATE and the minimising ones leave the
    // active window alone.
    switch (nCmdShow) {
    case SW_HIDE:
        window.hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        window.showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        window.showMaximized();
        window.requestActivate();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        window.showNormal();
        window.requestActivate();
        break;
    case SW_SHOWNOACTIVATE:
        window.showNormal();
        break;
    case SW_SHOWNA:
        window.setVisible(true);
        break;
    default: // SW_SHOW, SW_SHOWDEFAULT
        window.setVisible(true);
        window.requestActivate();
        break;
    }
}

// Turns edges into a position and a size: left 10, top 20, right 110, bottom 70 becomes x 10, y
// 20, width 100, height 50.
nlohmann::ordered_json rectJson(const RECT &r)
{
    return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

} // namespace

extern "C" {

DWORD WINAPI GetLastError(void)
{
    return lastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    lastError = dwErrCode;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW *lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName)
        || !*lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LayerState &state = LayerState::instance();
    const std::wstring key = lowerAscii(lpWndClass->lpszClassName);
    // Keys are in lower case, so "Main" and "MAIN" count as the same class. The spelling first
    // registered is kept in the class's name.
    if (state.classes.contains(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass windowClass;
    windowClass.name = lpWndClass->lpszClassName;
    windowClass.style = lpWndClass->style;
    windowClass.procedure = lpWndClass->lpfnWndProc;
    windowClass.instance = lpWndClass->hInstance;
    windowClass.icon = lpWndClass->hIcon;
    windowClass.cursor = lpWndClass->hCursor;
    windowClass.atom = state.nextAtom++;
    // Read out now because windowClass is moved from on the next line.
    const ATOM atom = windowClass.atom;
    state.classes.emplace(key, std::move(windowClass));
    trace({{"call", "RegisterClassW"}, {"class", toUtf8(lpWndClass->lpszClassName)}});
    return atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    if (!findClass(lpClassName)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    LayerState &state = LayerState::instance();
    // findClass() has refused null and atoms by now, so the name can be read as text.
    const std::wstring key = lowerAscii(lpClassName);
    if (state.classHasWindows(key)) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    state.classes.erase(key);
    trace({{"call", "UnregisterClassW"}, {"class", toUtf8(lpClassName)}});
    return TRUE;
}

// The record is added first, then the Qt window is made, then the program gets WM_NCCREATE and
// WM_CREATE, and last come the size report and showing. The program's procedure may destroy the
// window on the way, which is why the handle is looked up again before it is used or returned.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
    DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
    HINSTANCE hInstance, LPVOID lpParam)
{
    LayerState &state = LayerState::instance();
    const WindowClass *windowClass = findClass(lpClassName);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!qGuiApp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WindowRecord *parentRecord = nullptr;
    if (hWndParent) {
        parentRecord = state.find(hWndParent);
        if (!parentRecord) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // Both WS_CHILD and a parent are needed. Otherwise the window is top-level: the given parent
    // is not recorded, and hMenu is not taken as an id.
    const bool child = (dwStyle & WS_CHILD) && parentRecord;

    auto record = std::make_unique<WindowRecord>();
    record->className = windowClass->name;
    record->procedure = windowClass->procedure;
    record->instance = hInstance;
    record->style = dwStyle;
    record->exStyle = dwExStyle;
    record->id = child ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    record->parent = child ? hWndParent : nullptr;
    // The default in X replaces Y as well, whatever Y was, with the corner of the primary screen.
    // The default width likewise sets the height, giving 640 by 480.
    if (X == CW_USEDEFAULT) {
        const QRect screen = QGuiApplication::primaryScreen()
            ? physicalScreenRect(QGuiApplication::primaryScreen())
            : QRect();
        X = screen.x();
        Y = screen.y();
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = 640;
        nHeight = 480;
    }
    record->rect = {X, Y, X + nWidth, Y + nHeight};
    const HICON icon = windowClass->icon;
    const HCURSOR cursor = windowClass->cursor;

    // The backing window is constructed with the handle, so the record must be registered before
    // there is a Qt window. Until then created->window is null.
    HWND handle = state.addWindow(std::move(record));
    WindowRecord *created = state.find(handle);
    if (child)
        parentRecord->children.push_back(handle);

    created->backing
        = std::make_unique<BackingWindow>(handle, child ? parentRecord->window.data() : nullptr);
    created->window = created->backing.get();
    QWindow *window = created->window;
    window->setTitle(toQString(lpWindowName));
    if (icon)
        window->setIcon(iconForHandle(icon));
    if (cursor)
        window->setCursor(cursorForHandle(cursor));
    // The geometry is set before create() so that the native window comes into being with it.
    window->setGeometry(toQtRect(*created, created->rect));
    window->create();
    created->dpi = dpiOf(screenOfRecord(*created));

    trace({{"call", "CreateWindowExW"}, {"class", toUtf8(lpClassName)},
        {"title", toUtf8(lpWindowName)}, {"style", dwStyle}, {"rect", rectJson(created->rect)},
        {"dpi", created->dpi}, {"visible", (dwStyle & WS_VISIBLE) != 0}});

    // Carries the position and size after the defaults were replaced, so a procedure does not see
    // CW_USEDEFAULT for them in x, y, cx or cy. It lives on this stack frame; a procedure must
    // copy what it wants to keep.
    CREATESTRUCTW create {};
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = hMenu;
    create.hwndParent = hWndParent;
    create.cx = nWidth;
    create.cy = nHeight;
    create.x = X;
    create.y = Y;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpWindowName;
    create.lpszClass = lpClassName;
    create.dwExStyle = dwExStyle;

    // Zero refuses the window at the first step. The program then gets WM_NCDESTROY but no
    // WM_DESTROY, as it has not seen WM_CREATE.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        SendMessageW(handle, WM_NCDESTROY, 0, 0);
        if (auto record = state.takeWindow(handle))
            record->backing.reset();
        return nullptr;
    }
    // A refusal here comes after the first step succeeded, so the full DestroyWindow() path runs,
    // with both WM_DESTROY and WM_NCDESTROY.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // A WM_CREATE handler can destroy its own window and still return 0. The earlier pointer would
    // then be dangling.
    created = state.find(handle);
    if (!created)
        return nullptr;
    created->created = true;
    state.watchFocus();
    reportSizeAndPosition(handle);
    if (state.find(handle) && (dwStyle & WS_VISIBLE))
        ShowWindow(handle, SW_SHOW);
    return state.find(handle) ? handle : nullptr;
}

// Hides the window, sends WM_DESTROY, removes the children, sends WM_NCDESTROY and then gives up
// the record. The record stays registered until after the last message, so handlers can still use
// the handle.
BOOL WINAPI DestroyWindow(HWND hWnd)
{
    LayerState &state = LayerState::instance();
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return FALSE;
    // Set on entry, the flag makes a second call from a WM_DESTROY handler return at once instead
    // of going through the teardown again.
    if (record->destroying)
        return TRUE;
    record->destroying = true;
    trace({{"call", "DestroyWindow"}, {"class", toUtf8(record->className.c_str())}});
    if (record->window)
        record->window->setVisible(false);

    SendMessageW(hWnd, WM_DESTROY, 0, 0);

    // Children go with their parent. A wrapped window belongs to whoever made it: it is
    // only detached, never deleted here.
    record = state.find(hWnd);
    // The loop walks a copy, because handlers that run while children are destroyed can change the
    // list, for example through SetParent().
    const std::vector<HWND> children = record ? record->children : std::vector<HWND>();
    for (HWND child : children) {
        WindowRecord *childRecord = state.find(child);
        if (!childRecord)
            continue;
        if (childRecord->backing) {
            DestroyWindow(child);
        } else {
            if (childRecord->window) {
                childRecord->window->setVisible(false);
                // Qt deletes child windows with their parent, so a wrapped window has to be
                // detached before this window's backing goes.
                childRecord->window->setParent(nullptr);
            }
            state.takeWindow(child);
        }
    }

    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);

    // From here on the handle is unknown to the layer. The record itself is freed when this
    // function returns.
    std::unique_ptr<WindowRecord> taken = state.takeWindow(hWnd);
    if (taken && taken->backing) {
        // The window may be in the middle of one of its own events (a close request).
        if (taken->backing->eventDepth() > 0)
            taken->backing.release()->deleteLater();
        else
            taken->backing.reset();
    }
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    return LayerState::instance().find(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    LayerState &state = LayerState::instance();
    // Climbs from the window to its topmost parent, and one hidden window on the way makes the
    // answer FALSE. So does a parent handle that no longer has a record, since the loop then ends
    // without reaching a top.
    for (WindowRecord *record = state.find(hWnd); record; record = state.find(record->parent)) {
        if (!record->window || !record->window->isVisible())
            return FALSE;
        if (!record->parent)
            return TRUE;
    }
    return FALSE;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM)
{
    switch (Msg) {
    case WM_NCCREATE:
        // CreateWindowExW gives up on zero, so a procedure that passes this message on depends on
        // TRUE being returned.
        return TRUE;
    case WM_CLOSE:
        // Closing destroys the window by default; a program that wants to ask the user first has
        // to handle WM_CLOSE itself.
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

// Returns whether the window was visible before, not whether the call worked: showing a hidden
// window gives FALSE.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record || !record->window)
        return FALSE;
    const BOOL wasVisible = record->window->isVisible() ? TRUE : FALSE;
    QWindow *window = record->window;
    const bool show = nCmdShow != SW_HIDE;
    // Sent only when visibility changes, so maximising a window that is already visible does not
    // announce it again.
    if (show != static_cast<bool>(wasVisible))
        SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, and then neither record nor window
    // may be touched.
    if (!LayerState::instance().find(hWnd))
        return wasVisible;
    // A child of a hidden window is only marked visible: it shows when its parent does.
    if (!show || parentShown(*record))
        applyShowCommand(*window, nCmdShow);
    // The style bit is set even when the Qt window had to stay hidden. childrenFollow() and
    // SetParent() read it later to decide whether to show the window.
    if (show)
        record->style |= WS_VISIBLE;
    else
        record->style &= ~static_cast<DWORD>(WS_VISIBLE);
    childrenFollow(*record);
    trace({{"call", "ShowWindow"}, {"class", toUtf8(record->className.c_str())}, {"cmd", nCmdShow},
        {"visible", IsWindowVisible(hWnd) != FALSE}});
    return wasVisible;
}

// Moves, resizes and shows in that order. The window to insert behind is ignored, so the stacking
// order does not change here.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return FALSE;
    const RECT current = currentRect(*record);
    RECT next = current;
    // Without SWP_NOMOVE the window moves and keeps its size: left 10, top 10, right 110, bottom
    // 60 moved to 50, 20 gives right 150 and bottom 70.
    if (!(uFlags & SWP_NOMOVE)) {
        next.left = X;
        next.top = Y;
        next.right = X + (current.right - current.left);
        next.bottom = Y + (current.bottom - current.top);
    }
    // Sizes are added to next, not to current, so a move and a resize in one call combine. With
    // SWP_NOMOVE the old corner stays.
    if (!(uFlags & SWP_NOSIZE)) {
        next.right = next.left + cx;
        next.bottom = next.top + cy;
    }
    applyRect(*record, next);
    trace({{"call", "SetWindowPos"}, {"class", toUtf8(record->className.c_str())},
        {"rect", rectJson(next)}, {"flags", uFlags}});
    reportSizeAndPosition(hWnd);
    // Visibility comes after the geometry, so the window appears in its new place. If both flags
    // are given, showing wins. SWP_NOACTIVATE picks the command that does not ask for activation.
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return FALSE;
    const BOOL moved
        = SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // Looked up again because SetWindowPos() reports the change and the window may be gone
    // afterwards.
    record = LayerState::instance().find(hWnd);
    if (moved && bRepaint && record && record->window)
        record->window->requestUpdate();
    return moved;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent)
{
    LayerState &state = LayerState::instance();
    WindowRecord *child = validWindow(hWndChild);
    if (!child)
        return nullptr;
    WindowRecord *parent = nullptr;
    if (hWndNewParent) {
        // Both handles are checked before a list is changed, so a failed call leaves the tree of
        // windows as it was.
        parent = validWindow(hWndNewParent);
        if (!parent)
            return nullptr;
    }
    HWND previous = child->parent;
    // Unlinked before it is added below, so naming the present parent again does not list the
    // child twice.
    if (WindowRecord *old = state.find(previous))
        std::erase(old->children, hWndChild);
    // Windows hands back the desktop for a window that had no parent; the caller only
    // needs to know that the call succeeded.
    HWND result = previous ? previous : hWndNewParent;
    // Must be set before parentShown() runs further down, which finds the parent through this
    // field.
    child->parent = hWndNewParent;
    if (parent)
        parent->children.push_back(hWndChild);
    if (child->window) {
        child->window->setParent(parent ? parent->window.data() : nullptr);
        // A child that wants to be visible now depends on its new parent: it is hidden under a
        // hidden one and shown under a visible one or none.
        if (child->style & WS_VISIBLE)
            child->window->setVisible(parentShown(*child));
        childrenFollow(*child);
    }
    trace({{"call", "SetParent"}, {"child", toUtf8(child->className.c_str())},
        {"parent", parent ? toUtf8(parent->className.c_str()) : std::string()}});
    return result;
}

HWND WINAPI GetParent(HWND hWnd)
{
    WindowRecord *record = validWindow(hWnd);
    return record ? record->parent : nullptr;
}

HWND WINAPI SetFocus(HWND hWnd)
{
    LayerState &state = LayerState::instance();
    HWND previous = state.focus;
    // Null clears the recorded focus and no Qt window is told.
    if (!hWnd) {
        state.focus = nullptr;
        return previous;
    }
    WindowRecord *record = validWindow(hWnd);
    // Null is also what a first successful call returns, so a caller tells the two apart by the
    // last error.
    if (!record)
        return nullptr;
    // Recorded at once, because requestActivate() is just a request that the window system answers
    // later. GetFocus() reports the new window in the meantime.
    state.focus = hWnd;
    if (record->window)
        record->window->requestActivate();
    return previous;
}

HWND WINAPI GetFocus(void)
{
    return LayerState::instance().focus;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record || !lpRect)
        return FALSE;
    // No frame is subtracted, so the size equals that of GetWindowRect(). A window from 100, 50 to
    // 500, 350 gives 0, 0, 400, 300.
    const RECT r = currentRect(*record);
    *lpRect = {0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    LayerState &state = LayerState::instance();
    WindowRecord *record = validWindow(hWnd);
    if (!record || !lpRect)
        return FALSE;
    // A child's stored rectangle is relative to its parent, so the corner of each window above is
    // added in turn: a child at left 10 in a parent at 200 ends up at 210.
    RECT r = currentRect(*record);
    // A child's rectangle is given in screen coordinates, as for any window.
    for (WindowRecord *parent = state.find(record->parent); parent;
         parent = state.find(parent->parent)) {
        const RECT p = currentRect(*parent);
        r.left += p.left;
        r.right += p.left;
        r.top += p.top;
        r.bottom += p.top;
    }
    *lpRect = r;
    return TRUE;
}

// Swaps one field of the record and returns the old value. An unknown index changes nothing and
// sets ERROR_INVALID_PARAMETER.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return 0;
    LONG_PTR previous = 0;
    switch (nIndex) {
    case GWLP_USERDATA:
        previous = record->userData;
        record->userData = dwNewLong;
        break;
    case GWLP_WNDPROC:
        // The old procedure is handed back so that a replacement can pass on the messages it does
        // not handle.
        previous = reinterpret_cast<LONG_PTR>(record->procedure);
        record->procedure = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
    case GWLP_ID:
        previous = record->id;
        record->id = dwNewLong;
        break;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(record->instance);
        record->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        break;
    case GWL_STYLE:
        previous = record->style;
        // Changing WS_VISIBLE here does not show or hide the window at that moment; the bit takes
        // effect when SetParent() or a change of the parent's visibility reads it.
        record->style = static_cast<DWORD>(dwNewLong);
        break;
    case GWL_EXSTYLE:
        previous = record->exStyle;
        record->exStyle = static_cast<DWORD>(dwNewLong);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An old value of 0 looks like a failure. Clearing the error lets the caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

// Unlike the setter it does not clear the last error on success, so a caller that may read a
// genuine 0 should clear it beforehand.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return 0;
    switch (nIndex) {
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWLP_ID:
        return record->id;
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    case GWL_STYLE:
        return record->style;
    case GWL_EXSTYLE:
        return record->exStyle;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    WindowRecord *record = validWindow(hWnd);
    if (!record)
        return FALSE;
    // The text goes straight to the Qt window and is not kept in the record. If that window is
    // gone the call still reports success.
    if (record->window)
        record->window->setTitle(toQString(lpString));
    return TRUE;
}

BOOL WINAPI EnableNonClientDpiScaling(HWND hwnd)
{
    WindowRecord *record = validWindow(hwnd);
    if (!record)
        return FALSE;
    // Qt scales the whole window, frame included; the layer only remembers the request.
    record->nonClientDpiScaling = true;
    return TRUE;
}

UINT WINAPI GetDpiForWindow(HWND hwnd)
{
    WindowRecord *record = validWindow(hwnd);
    // Worked out from the window's present screen at each call, not taken from the dpi stored at
    // creation. An invalid handle gives 0.
    return record ? dpiOf(screenOfRecord(*record)) : 0;
}

} // extern "C"

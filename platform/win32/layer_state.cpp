/*
 * Keeps the table of window records behind the HWND values and converts between the program's
 * physical pixels and Qt's device-independent ones. A rectangle set through applyRect goes to Qt,
 * while Qt's own geometry changes come back through currentRect and leave as WM_SIZE and WM_MOVE.
 * A screen change only marks the record, and WM_DPICHANGED follows once no geometry is being
 * applied. Window procedures run inside SendMessageW and may destroy windows, so code that
 * continues after such a call finds the record again by its handle.
 */
#include "layer_state.h"

#include "backing_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cwctype>

namespace win32layer {

LayerState &LayerState::instance()
{
    // Lives until the process ends and is deliberately never destroyed: a window still open
    // at exit must not be deleted after the Qt application that it belongs to.
    static LayerState *state = new LayerState;
    return *state;
}

// A null handle gives null, since keys start at 0x10010. The record is held by pointer, so its
// address survives other insertions and removals, but not its own removal.
WindowRecord *LayerState::find(HWND handle)
{
    const auto it = m_windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_windows.end() ? nullptr : it->second.get();
}

WindowRecord *LayerState::findByWindow(const QWindow *window)
{
    // Records whose QWindow is gone hold a null pointer, and a null argument would match the first
    // of them.
    if (!window)
        return nullptr;
    for (auto &[key, record] : m_windows) {
        if (record->window == window)
            return record.get();
    }
    return nullptr;
}

HWND LayerState::addWindow(std::unique_ptr<WindowRecord> record)
{
    // Handles are never reused, so a stale handle is always recognised as invalid.
    const uintptr_t key = m_nextHandle;
    m_nextHandle += 4;
    record->handle = reinterpret_cast<HWND>(key);
    HWND handle = record->handle;
    m_windows.emplace(key, std::move(record));
    return handle;
}

// Unlinks the record from the table, its parent's child list and the focus before handing it over.
// Its children are left alone: their parent field still holds this handle, which find no longer
// resolves.
std::unique_ptr<WindowRecord> LayerState::takeWindow(HWND handle)
{
    const auto it = m_windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_windows.end())
        return nullptr;
    std::unique_ptr<WindowRecord> record = std::move(it->second);
    m_windows.erase(it);
    if (WindowRecord *parent = find(record->parent))
        std::erase(parent->children, handle);
    if (focus == handle)
        focus = nullptr;
    return record;
}

// Returns a copy of the handles, so a caller can send messages that destroy windows while it walks
// the list.
std::vector<HWND> LayerState::topLevelWindows() const
{
    std::vector<HWND> result;
    for (const auto &[key, record] : m_windows) {
        if (!record->parent)
            result.push_back(record->handle);
    }
    return result;
}

// The name must already be lower case, as only the record's side is folded here. Windows that the
// layer did not create have an empty class name and never count.
bool LayerState::classHasWindows(const std::wstring &lowerName) const
{
    for (const auto &[key, record] : m_windows) {
        if (!record->className.empty() && lowerAscii(record->className) == lowerName)
            return true;
    }
    return false;
}

void LayerState::watchFocus()
{
    // Without an application the flag stays unset, so a later call can still connect; after that,
    // repeated calls do nothing.
    if (m_watchingFocus || !qGuiApp)
        return;
    m_watchingFocus = true;
    // A top-level window is active while it or one of its children has the focus.
    QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [](QWindow *focusWindow) {
            LayerState &state = LayerState::instance();
            for (HWND handle : state.topLevelWindows()) {
                WindowRecord *record = state.find(handle);
                if (!record || !record->window || !record->created || record->destroying)
                    continue;
                const bool active = focusWindow
                    && (focusWindow == record->window || record->window->isAncestorOf(focusWindow));
                if (active == record->active)
                    continue;
                // Stored before sending, so that a focus change made by the window procedure
                // compares against the new state. Wrapped windows are tracked too but get no
                // message.
                record->active = active;
                if (record->backing)
                    SendMessageW(handle, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
            }
        });
}

// Folds A to Z only and leaves other letters as they are, so the result does not depend on the
// locale.
std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t &c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

QString toQString(LPCWSTR text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

std::wstring toWide(const QString &text)
{
    return text.toStdWString();
}

std::string toUtf8(LPCWSTR text)
{
    return toQString(text).toStdString();
}

// Scales the size but not the origin: a 1280x720 screen at (1920, 0) with ratio 1.5 gives
// 1920x1080 at (1920, 0).
QRect physicalScreenRect(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return {logical.topLeft(),
        QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio))};
}

QScreen *screenAtPhysical(QPoint point, DWORD fallback)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (physicalScreenRect(screen).contains(point))
            return screen;
    }
    if (fallback == MONITOR_DEFAULTTONULL || screens.isEmpty())
        return nullptr;
    if (fallback == MONITOR_DEFAULTTOPRIMARY)
        return QGuiApplication::primaryScreen();
    // Distance is measured to the edge of each screen and is zero along an axis where the point
    // lies within its span. For a screen covering 0..1919 by 0..1079, the point (2000, 1100) gives
    // 81 and 21, so 6561 + 441 = 7002. On a tie the earlier screen stays.
    QScreen *nearest = nullptr;
    qint64 best = 0;
    for (QScreen *screen : screens) {
        const QRect r = physicalScreenRect(screen);
        const qint64 dx = point.x() < r.left() ? r.left() - point.x()
            : point.x() > r.right()            ? point.x() - r.right()
                                               : 0;
        const qint64 dy = point.y() < r.top() ? r.top() - point.y()
            : point.y() > r.bottom()          ? point.y() - r.bottom()
                                              : 0;
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = screen;
            best = distance;
        }
    }
    return nearest;
}

UINT dpiOf(const QScreen *screen)
{
    if (!screen)
        return 96;
    // A logical 96 dots per inch at ratio 1.5 gives 144.
    return static_cast<UINT>(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

QScreen *screenOfRecord(const WindowRecord &record)
{
    const QWindow *window = record.window;
    if (!window)
        return QGuiApplication::primaryScreen();
    // A child takes the screen of its outermost window, so that the whole tree is scaled by one
    // ratio.
    while (window->parent())
        window = window->parent();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

namespace {

int scaled(int value, qreal factor)
{
    return qRound(value * factor);
}

int scaledByDpi(int value, UINT newDpi, UINT oldDpi)
{
    // The value becomes a double first; int times UINT would be computed unsigned and spoil
    // negative values. The old DPI must not be zero.
    return qRound(static_cast<double>(value) * newDpi / oldDpi);
}

} // namespace

QRect toQtRect(const WindowRecord &record, const RECT &physical)
{
    const int width = physical.right - physical.left;
    const int height = physical.bottom - physical.top;
    if (record.parent) {
        const QScreen *screen = screenOfRecord(record);
        const qreal ratio = screen ? screen->devicePixelRatio() : 1;
        return {scaled(physical.left, 1 / ratio), scaled(physical.top, 1 / ratio),
            scaled(width, 1 / ratio), scaled(height, 1 / ratio)};
    }
    // The screen is chosen from the new top-left corner, not from where the window is now, because
    // the rectangle may move it to another screen. With origin 1920 and ratio 2, a left edge of
    // 2120 becomes 1920 + 200 / 2 = 2020.
    QScreen *screen = screenAtPhysical({physical.left, physical.top}, MONITOR_DEFAULTTONEAREST);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    return {origin.x() + scaled(physical.left - origin.x(), 1 / ratio),
        origin.y() + scaled(physical.top - origin.y(), 1 / ratio), scaled(width, 1 / ratio),
        scaled(height, 1 / ratio)};
}

RECT toPhysicalRect(const WindowRecord &record, const QRect &logical)
{
    QScreen *screen = screenOfRecord(record);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    RECT r {};
    if (record.parent) {
        r.left = scaled(logical.x(), ratio);
        r.top = scaled(logical.y(), ratio);
    } else {
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        r.left = origin.x() + scaled(logical.x() - origin.x(), ratio);
        r.top = origin.y() + scaled(logical.y() - origin.y(), ratio);
    }
    // The edges come from the scaled size, not from scaled edges, so rounding cannot make the size
    // vary with the position.
    r.right = r.left + scaled(logical.width(), ratio);
    r.bottom = r.top + scaled(logical.height(), ratio);
    return r;
}

RECT currentRect(WindowRecord &record)
{
    if (!record.window)
        return record.rect;
    const QRect logical = record.window->geometry();
    // Compares in Qt's units, because converting back loses pixels: at ratio 1.5 a width of 100
    // becomes 67, which would return as 101. While Qt still agrees, the exact 100 is kept. The
    // record may be overwritten here, so a caller that needs the old rectangle must copy it first.
    if (toQtRect(record, record.rect) != logical)
        record.rect = toPhysicalRect(record, logical);
    return record.rect;
}

void applyRect(WindowRecord &record, const RECT &physical)
{
    record.rect = physical;
    if (!record.window)
        return;
    // Copied now because setGeometry can lead to the window's destruction, after which the
    // reference is no longer valid.
    HWND handle = record.handle;
    ++record.applyingGeometry;
    record.window->setGeometry(toQtRect(record, physical));
    WindowRecord *still = LayerState::instance().find(handle);
    if (!still)
        return;
    --still->applyingGeometry;
    // Only the outermost of nested calls reports the DPI change. The flag is cleared first, since
    // the program's answer may well set the geometry again and come back here.
    if (still->applyingGeometry == 0 && still->dpiChangePending) {
        still->dpiChangePending = false;
        sendDpiChanged(handle);
    }
}

void reportSizeAndPosition(HWND handle)
{
    LayerState &state = LayerState::instance();
    WindowRecord *record = state.find(handle);
    if (!record || !record->created || record->destroying || !record->backing)
        return;
    const RECT r = currentRect(*record);
    const QSize size(r.right - r.left, r.bottom - r.top);
    const QPoint position(r.left, r.top);
    if (size != record->lastReportedSize) {
        // Stored before sending, so a nested report from the window procedure does not repeat the
        // same size.
        record->lastReportedSize = size;
        WPARAM kind = SIZE_RESTORED;
        if (record->window && (record->window->windowStates() & Qt::WindowMinimized))
            kind = SIZE_MINIMIZED;
        else if (record->window && (record->window->windowStates() & Qt::WindowMaximized))
            kind = SIZE_MAXIMIZED;
        SendMessageW(handle, WM_SIZE, kind, MAKELPARAM(size.width(), size.height()));
    }
    record = state.find(handle);
    if (record && position != record->lastReportedPosition) {
        record->lastReportedPosition = position;
        // Each coordinate keeps only its low 16 bits, so x = -10 travels as 0xFFF6 and must be
        // read back as a signed value.
        SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(position.x(), position.y()));
    }
}

void onQtGeometryChanged(HWND handle)
{
    reportSizeAndPosition(handle);
}

// Only top-level windows are marked; children get no DPI message from here.
void onQtScreenChanged(HWND handle, QScreen *screen)
{
    WindowRecord *record = LayerState::instance().find(handle);
    if (!record || !record->created || record->destroying || record->parent || !screen)
        return;
    record->dpiChangePending = true;
    if (record->applyingGeometry > 0)
        return; // reported by applyRect once the new geometry is in place
    // Qt moved the window itself and is still placing it: report once that is done.
    QTimer::singleShot(0, record->window, [handle]() {
        // Several screen changes may queue several timers, but the first to report clears the flag
        // and the others then do nothing.
        WindowRecord *moved = LayerState::instance().find(handle);
        if (moved && moved->dpiChangePending && moved->applyingGeometry == 0) {
            moved->dpiChangePending = false;
            sendDpiChanged(handle);
        }
    });
}

void sendDpiChanged(HWND handle)
{
    WindowRecord *record = LayerState::instance().find(handle);
    if (!record)
        return;
    const UINT oldDpi = record->dpi;
    const UINT newDpi = dpiOf(screenOfRecord(*record));
    if (newDpi == oldDpi)
        return;
    record->dpi = newDpi;
    // The suggested rectangle keeps the window's new place and scales the size that the
    // program last knew to the new DPI. (When Qt itself moved the window, Qt has already
    // kept its size in device-independent pixels; the suggestion says the same.)
    const RECT known = record->rect;
    const RECT now = currentRect(*record);
    RECT suggested {};
    suggested.left = now.left;
    suggested.top = now.top;
    suggested.right = now.left + scaledByDpi(known.right - known.left, newDpi, oldDpi);
    suggested.bottom = now.top + scaledByDpi(known.bottom - known.top, newDpi, oldDpi);
    // The rectangle lives on this stack frame, so the pointer is valid only while the window
    // procedure handles the message.
    SendMessageW(
        handle, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
}

void destroyForeignRecord(HWND handle)
{
    // The returned owner is discarded, which frees the record at once. The QWindow survives, as
    // the record only observes it.
    LayerState::instance().takeWindow(handle);
}

} // namespace win32layer

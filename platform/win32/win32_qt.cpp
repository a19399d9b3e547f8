/*
 * Gives code outside the layer access to its windows, screens and state. Handles are turned into
 * Qt objects and back, and the other functions read LayerState or pass the call on. An unknown
 * window handle yields an empty result, without setting the last error. handleFromWindow() is the
 * one function here that adds a window record; it ties that record's life to the Qt window it
 * wraps.
 */
#include "win32_qt.h"

#include "layer_state.h"
#include "trace.h"

#include <QWindow>

namespace win32layer {
void setCommandLineArguments(const std::vector<std::string> &arguments);
} // namespace win32layer

using namespace win32layer;

namespace win32qt {

QWindow *windowFromHandle(HWND window)
{
    WindowRecord *record = LayerState::instance().find(window);
    return record ? record->window.data() : nullptr;
}

HWND handleFromWindow(QWindow *window, DWORD style)
{
    if (!window)
        return nullptr;
    LayerState &state = LayerState::instance();
    // A window that has a handle keeps it, and the style argument is then ignored.
    if (WindowRecord *record = state.findByWindow(window))
        return record->handle;
    auto record = std::make_unique<WindowRecord>();
    record->window = window;
    record->style = style;
    HWND handle = state.addWindow(std::move(record));
    // Ownership has moved into the state, so the record is fetched again by its handle.
    WindowRecord *added = state.find(handle);
    if (QWindow *parent = window->parent()) {
        // The link is made only when the Qt parent has a record already. Wrapping the parent
        // afterwards does not pick up this child, so wrap parents first.
        if (WindowRecord *parentRecord = state.findByWindow(parent)) {
            added->parent = parentRecord->handle;
            parentRecord->children.push_back(handle);
        }
    }
    added->rect = toPhysicalRect(*added, window->geometry());
    added->created = true;
    // The lambda captures the handle and not the record, because the record may have been removed
    // before the Qt window is deleted.
    QObject::connect(window, &QObject::destroyed, [handle]() { destroyForeignRecord(handle); });
    return handle;
}

QScreen *screenFromMonitor(HMONITOR monitor)
{
    return screenForMonitor(monitor);
}

HMONITOR monitorFromScreen(QScreen *screen)
{
    return monitorForScreen(screen);
}

UINT dpiOfScreen(QScreen *screen)
{
    return dpiOf(screen);
}

void setCommandLine(const std::vector<std::string> &arguments)
{
    setCommandLineArguments(arguments);
}

std::optional<int> applicationExitCode()
{
    return LayerState::instance().applicationExitCode;
}

std::optional<std::vector<BYTE>> windowAttribute(HWND window, DWORD attribute)
{
    WindowRecord *record = LayerState::instance().find(window);
    if (!record)
        return std::nullopt;
    const auto it = record->dwmAttributes.find(attribute);
    if (it == record->dwmAttributes.end())
        return std::nullopt;
    return it->second;
}

bool nonClientDpiScalingEnabled(HWND window)
{
    WindowRecord *record = LayerState::instance().find(window);
    return record && record->nonClientDpiScaling;
}

int comInitialisationCount()
{
    return LayerState::instance().comInitCount;
}

size_t liveWindowHandleCount()
{
    return LayerState::instance().windowCount();
}

void trace(const nlohmann::ordered_json &event)
{
    win32layer::trace(event);
}

} // namespace win32qt

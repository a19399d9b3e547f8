#pragma once

#include "corvantakiosk/models/outlet_menu_window.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvanta {

// The menu-window rules: which of the outlet's eligible menus is in force at a time of day,
// the items it allows, and how the list of windows is kept between runs. Pure: the menu view
// model keeps the windows and the one in force.
namespace menu_windows {

// The window in force at `timeOfDay` ("HH:mm:ss"): the first whose start and end hold it (a
// window that starts after it ends runs past midnight), else the first without times; none
// when neither is there (the whole catalogue shows).
std::optional<OutletMenuWindow> windowAt(
    const QList<OutletMenuWindow> &windows, const QString &timeOfDay);

// The item ids a window allows, as the products' text ids.
QSet<QString> allowedIds(const OutletMenuWindow &window);

// The same window: id, times and items alike (two absent windows are the same).
bool sameWindow(const std::optional<OutletMenuWindow> &a, const std::optional<OutletMenuWindow> &b);

// The lists differ in length or in any window.
bool listsDiffer(const QList<OutletMenuWindow> &a, const QList<OutletMenuWindow> &b);

// The stored form of the list (a JSON list of windows), and back. Reading raises
// std::runtime_error (or the record's JSON error) for text that is no list of windows.
QString storedText(const QList<OutletMenuWindow> &windows);
QList<OutletMenuWindow> fromStoredText(const QString &text);

} // namespace menu_windows

} // namespace corvanta

/*
 * Picks the menu window that applies at a time of day and turns lists of windows into JSON text
 * and back. The functions share no state and work on their arguments alone. listsDiffer leans on
 * sameWindow for each pair, and fromStoredText must accept the array that storedText writes.
 */
#include "corvantakiosk/view_models/menu_windows.h"

#include "kioskjson/json_text.h"

#include <stdexcept>

namespace corvanta::menu_windows {

std::optional<OutletMenuWindow> windowAt(
    const QList<OutletMenuWindow> &windows, const QString &timeOfDay)
{
    const QString &t = timeOfDay;
    for (const OutletMenuWindow &window : windows) {
        // A window with only one of its two times is skipped here and in the second pass too, so
        // it is never in force.
        if (!window.startTime || !window.endTime)
            continue;
        // Text comparison gives time order because "HH:mm:ss" is zero-padded. For 22:00:00 to
        // 02:00:00, 23:30:00 passes as t >= start and 01:00:00 as t < end, while 02:00:00 is
        // already out. Equal start and end hold no time.
        const QString &start = *window.startTime;
        const QString &end = *window.endTime;
        // A window that starts after it ends runs past midnight, as group schedules do.
        const bool inForce = start <= end ? (start <= t && t < end) : (t >= start || t < end);
        if (inForce)
            return window;
    }
    for (const OutletMenuWindow &window : windows) {
        if (!window.startTime && !window.endTime)
            return window;
    }
    return std::nullopt;
}

QSet<QString> allowedIds(const OutletMenuWindow &window)
{
    QSet<QString> ids;
    ids.reserve(window.itemIds.size());
    for (qint64 id : window.itemIds)
        ids.insert(QString::number(id));
    return ids;
}

bool sameWindow(const std::optional<OutletMenuWindow> &a, const std::optional<OutletMenuWindow> &b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return a->id == b->id && a->startTime == b->startTime && a->endTime == b->endTime
        && a->itemIds == b->itemIds;
}

bool listsDiffer(const QList<OutletMenuWindow> &a, const QList<OutletMenuWindow> &b)
{
    if (a.size() != b.size())
        return true;
    // Order counts: the same windows in another order are a difference.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameWindow(a.at(i), b.at(i)))
            return true;
    }
    return false;
}

QString storedText(const QList<OutletMenuWindow> &windows)
{
    core::json::Json list = core::json::Json::array();
    for (const OutletMenuWindow &window : windows)
        list.push_back(window.toJson());
    return QString::fromStdString(list.dump());
}

QList<OutletMenuWindow> fromStoredText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto value
        = core::json::readJsonText(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!value || !value->is_array())
        throw std::runtime_error("the cached windows are no list");
    QList<OutletMenuWindow> windows;
    for (const core::json::Json &entry : *value)
        windows.append(OutletMenuWindow::fromJson(entry));
    return windows;
}

} // namespace corvanta::menu_windows

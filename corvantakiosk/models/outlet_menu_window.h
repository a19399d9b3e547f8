#pragma once

#include "core_package/json/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A named menu of the outlet offered during a daily time window, with the items that belong
// to it. Its JSON form is also the menu's cache of the outlet-menus reply.
struct OutletMenuWindow
{
    qint64 id = 0;
    QString name;
    std::optional<QString> startTime; // "HH:mm:ss"
    std::optional<QString> endTime; // "HH:mm:ss"
    QList<qint64> itemIds;

    // Raises core::json::JsonTypeError when "id" is missing or not a number, or "item_ids" is
    // not a list of numbers. Numbers are cut to their whole part.
    static OutletMenuWindow fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    // The time of day in the form of startTime and endTime: 07:05:09.
    static QString _timeOfDay(const QDateTime &localTime);

    friend bool operator==(const OutletMenuWindow &, const OutletMenuWindow &) = default;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace core::json {

// A date-time as records hold it: QDateTime (milliseconds, local time or UTC) plus the
// microseconds below the millisecond, so that texts such as "...:00.123456" read back whole.
struct DateTimeValue
{
    QDateTime dateTime;
    int microsecond = 0; // 0 to 999

    DateTimeValue() = default;
    DateTimeValue(QDateTime value, int micro = 0)
        : dateTime(std::move(value))
        , microsecond(micro)
    { }

    bool isValid() const { return dateTime.isValid(); }
    // Equal when they are the same instant, whatever the time zone they are held in.
    friend bool operator==(const DateTimeValue &a, const DateTimeValue &b)
    {
        return a.dateTime == b.dateTime && a.microsecond == b.microsecond;
    }
};

// ISO 8601 text: year-month-day, "T", hours:minutes:seconds, a point and three digits of
// milliseconds, three more digits of microseconds only when they are not zero; local times
// without a zone designator (2026-03-07T14:05:09.120), UTC times with "Z". A time held with
// another offset is written as the same instant in UTC.
QString isoText(const QDateTime &dateTime, int microsecond = 0);
QString isoText(const DateTimeValue &value);

// Reads ISO 8601: a date (2024-05-01 or 20240501), optionally followed by "T" or a blank and
// a time (HH, HH:MM, HH:MM:SS, with "." or "," and any number of fraction digits, the first six
// kept), optionally followed by "Z" or an offset (+05:30, +0530, +05). Without a zone the time
// is local; with one it becomes that instant in UTC. None when the text does not follow the
// grammar or names no real date or time.
std::optional<DateTimeValue> parseIsoDateTime(QStringView text);

// As parseIsoDateTime; raises JsonFormatError naming `field` when the text does not parse.
DateTimeValue parseIsoDateTimeOrThrow(QStringView text, const QString &field);

} // namespace core::json

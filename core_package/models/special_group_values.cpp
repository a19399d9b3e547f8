/*
 * Turns loosely typed JSON values into texts, integers, dates and minutes, answering none where a
 * value cannot be used. The date and time readers both start from the text reader, so null and
 * empty are already excluded when they check the shape. The date formatter produces the same
 * padded form that the date reader accepts, which lets the schedule compare the two as text.
 */
#include "core_package/models/special_group_values.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <cmath>
#include <limits>

namespace core::special_groups {

using json::Json;

namespace {

std::optional<qint64> truncated(double value)
{
    // NaN and infinities go first, since no range comparison would stop NaN.
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The bounds lie just inside the signed 64-bit range (about 9.223e18), because converting a
    // double outside it is undefined behaviour.
    if (whole < -9.2e18 || whole > 9.2e18)
        return std::nullopt;
    return qint64(whole);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<QString> _asString(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    QString text = json::textForm(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> _asInt(const Json &value)
{
    // Unsigned numbers also count as integers here, so they are excluded and range-checked below;
    // a value above the signed maximum gives none instead of wrapping to a negative.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_float())
        return truncated(value.get<double>());
    if (value.is_string()) {
        const QString text = json::textOf(value).trimmed();
        // Whole numbers are tried first, which keeps large ones exact; "12.7" then falls through
        // to the decimal reader and gives 12.
        if (const std::optional<qint64> whole = json::parseInteger(text))
            return whole;
        if (const std::optional<double> decimal = json::parseDecimal(text))
            return truncated(*decimal);
    }
    return std::nullopt;
}

std::optional<QString> _normalizeDate(const Json &value)
{
    const std::optional<QString> text = _asString(value);
    if (!text || text->size() < 10)
        return std::nullopt;
    const QString date = text->left(10);
    for (int i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        // Only the shape is checked, not the calendar. "2024-05-01T10:00" gives "2024-05-01",
        // while "2024-5-1" is too short and gives none.
        if (dash ? date[i] != QLatin1Char('-') : !isAsciiDigit(date[i]))
            return std::nullopt;
    }
    return date;
}

std::optional<int> _parseMinutes(const Json &value)
{
    const std::optional<QString> text = _asString(value);
    // Four characters is the shortest form taken, as in "9:30", which gives 9 * 60 + 30 = 570.
    if (!text || text->size() < 4)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<qint64> hours = json::parseInteger(parts[0].trimmed());
    const std::optional<qint64> minutes = json::parseInteger(parts[1].trimmed());
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59)
        return std::nullopt;
    return int(*hours * 60 + *minutes);
}

QString _ymd(const QDate &date)
{
    const auto padded = [](int number, int width) {
        return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
    };
    return padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-')
        + padded(date.day(), 2);
}

} // namespace core::special_groups

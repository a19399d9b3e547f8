/*
 * Turns loosely typed JSON values from templates and orders into text, numbers and amounts for
 * printing. Lookups by key go through find and text forms through textOf; the number readers look
 * at the JSON kind first and parse text only after that. Parsing and decimal formatting are left
 * to the core JSON helpers, and nothing here keeps state or changes its input.
 */
#include "thermal_printing/receipt/receipt_values.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace thermal_printing::receipt_values {

const Json *find(const Json &map, const std::string &key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    // The pointer leads into the map itself, so it holds only until the map is changed or
    // destroyed.
    return &*it;
}

QString textOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::string:
        return core::json::toQString(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Numbers keep their kind (120.0 stays "120.0"); lists and maps print as "[1, a]" and
        // "{k: v}".
        return core::json::textForm(value);
    }
}

QString textAt(const Json &map, const std::string &key, const QString &fallback)
{
    const Json *value = find(map, key);
    return value ? textOf(*value) : fallback;
}

std::optional<double> readNumber(const QString &text)
{
    return core::json::parseDecimal(text);
}

std::optional<qint64> readInteger(const QString &text)
{
    return core::json::parseInteger(text);
}

std::optional<double> numberOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return std::nullopt;
    // A boolean arrives here as "true" or "false", which is no number and gives nothing; the text
    // "12.5" gives 12.5.
    return readNumber(textOf(value));
}

std::optional<qint64> integerOrIntegerText(const Json &value)
{
    // Unsigned must be tested first, because is_number_integer is also true for unsigned values.
    // Those above the qint64 range stop at 9223372036854775807 instead of wrapping to a negative
    // number.
    if (value.is_number_unsigned())
        return qint64(std::min<std::uint64_t>(
            value.get<std::uint64_t>(), std::uint64_t(std::numeric_limits<qint64>::max())));
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return readInteger(textOf(value));
    return std::nullopt;
}

QString keepDigitsAnd(const QString &text, const QString &keep)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || keep.contains(c))
            out += c;
    }
    return out;
}

QString twoDecimals(double value)
{
    return core::json::twoDecimals(value);
}

QString fixedDecimals(double value, int digits)
{
    return core::json::fixedText(value, digits);
}

QString shortestNumber(double value)
{
    // 5.0 gives "5", and -0.0 gives "0" because its sign is dropped below; 12.5, and whole numbers
    // from 1e21 on, take the shortest form instead.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21) {
        const QString whole = core::json::fixedText(value, 0);
        return whole == QLatin1String("-0") ? QStringLiteral("0") : whole;
    }
    return core::json::decimalText(value);
}

Json toJson(const QString &text)
{
    return Json(text.toStdString());
}

} // namespace thermal_printing::receipt_values

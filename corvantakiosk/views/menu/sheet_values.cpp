/*
 * Reads menu values that may be missing or of the wrong type without throwing for those cases,
 * giving an empty result or a fallback instead. The keyed readers go through at(), which answers
 * with null for a missing key or a non-map, so lookups can be chained.
 */
#include "corvantakiosk/views/menu/sheet_values.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <QJsonDocument>

#include <cmath>

namespace corvanta::sheetvalues {

using namespace core::json;

std::optional<double> number(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::optional<double> read = parseDecimal(textOf(value));
        // A text that reads as infinity or NaN is refused, since it would spoil every sum it
        // enters.
        if (read && std::isfinite(*read))
            return read;
    }
    return std::nullopt;
}

double numberAt(const Json &map, std::string_view key, double fallback)
{
    return number(at(map, key)).value_or(fallback);
}

std::optional<qint64> whole(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double read = value.get<double>();
        // The bound keeps the cast to qint64 defined and lies below 2^53, up to which a double
        // holds every whole number exactly. The fraction is cut toward zero: 2.9 gives 2 and -2.9
        // gives -2.
        if (std::isfinite(read) && std::abs(read) < 9e15)
            return qint64(std::trunc(read));
        return std::nullopt;
    }
    if (value.is_string()) {
        const QString text = textOf(value).trimmed();
        if (const auto integer = parseInteger(text))
            return integer;
    }
    return std::nullopt;
}

QString textAt(const Json &map, std::string_view key)
{
    const Json &value = at(map, key);
    if (value.is_string())
        return textOf(value);
    if (value.is_null())
        return {};
    return textForm(value);
}

const Json &at(const Json &map, std::string_view key)
{
    // One shared null serves every miss, so the reference stays valid. A found value lives inside
    // `map`, so do not keep the result of a call on a temporary.
    static const Json null;
    if (!map.is_object())
        return null;
    const Json *found = find(map, key);
    return found ? *found : null;
}

QVariantMap toVariantMap(const Json &map)
{
    if (!map.is_object())
        return {};
    return QJsonDocument::fromJson(dumpUtf8(map)).toVariant().toMap();
}

QString money(const QString &currency, double amount)
{
    return currency + twoDecimals(amount);
}

} // namespace corvanta::sheetvalues

/*
 * Reads a seat screen's row range and optional seat limit, giving none for an unusable range.
 */
#include "corvantakiosk/models/seat_range.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

namespace {

std::optional<QChar> rowLetter(const Json &map, std::string_view key, QChar fallback)
{
    const QString text = textFormOf(map, key).value_or(QString(fallback)).trimmed().toUpper();
    // The size test comes first, so text[0] is never read from an empty text. " c " gives C; "AA"
    // gives none.
    if (text.size() != 1 || text[0] < QLatin1Char('A') || text[0] > QLatin1Char('Z'))
        return std::nullopt;
    return text[0];
}

} // namespace

std::optional<SeatRange> SeatRange::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto from = rowLetter(value, "row_from", QLatin1Char('A'));
    const auto to = rowLetter(value, "row_to", QLatin1Char('Z'));
    if (!from || !to || *from > *to)
        return std::nullopt;
    SeatRange range;
    range.rowFrom = *from;
    range.rowTo = *to;
    const Json *max = valueOf(value, "max_number");
    // The kind test keeps asInteger from meeting a text or a decimal; such a value, like 0, just
    // leaves no limit.
    if (max && max->is_number_integer() && asInteger(*max, "max_number") > 0)
        range.maxNumber = asInteger(*max, "max_number");
    return range;
}

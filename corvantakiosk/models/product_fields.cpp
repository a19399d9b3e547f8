/*
 * Reads loosely typed menu values into flags, integers and a list of codes, with a fixed result
 * for input that does not fit. The flag readers share isTrue and isNumberOne but differ in what
 * absence means and which texts they accept, so they are not interchangeable.
 */
#include "corvantakiosk/models/product_fields.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <limits>

using core::json::parseInteger;
using core::json::textForm;

namespace productfields {

namespace {

bool isNumberOne(const Json &value)
{
    return value.is_number() && value.get<double>() == 1.0;
}

bool isTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

} // namespace

bool available(const Json *value)
{
    if (!value || value->is_null())
        return true;
    return isTrue(*value) || isNumberOne(*value);
}

bool trueOrOne(const Json *value)
{
    return value && (isTrue(*value) || isNumberOne(*value));
}

bool lowStock(const Json *value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Only the word counts here, so a number 1 reads as false.
    return textForm(*value).toLower() == QLatin1String("true");
}

bool halfHalf(const Json *value)
{
    if (!value || value->is_null())
        return false;
    return isTrue(*value) || isNumberOne(*value) || textForm(*value) == QLatin1String("1");
}

std::optional<qint64> integerOrParsed(const Json &value)
{
    // Tested first because is_number_integer also holds for unsigned values, and reading one above
    // the qint64 maximum as signed would change its value.
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        if (number <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(number);
        return std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return parseInteger(textForm(value));
}

QList<int> orderTypes(const Json *value)
{
    QList<int> codes;
    if (!value || !value->is_array())
        return codes;
    for (const Json &element : *value) {
        // Unreadable elements become 0 and drop out with the non-positive codes: [5, "10", 0, "x"]
        // gives 5 and 10.
        const qint64 code = integerOrParsed(element).value_or(0);
        if (code > 0 && code <= std::numeric_limits<int>::max())
            codes.append(int(code));
    }
    return codes;
}

} // namespace productfields

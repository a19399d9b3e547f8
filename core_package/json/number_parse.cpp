/*
 * Turns text that holds a number into a 64-bit integer or a double, and gives none unless the
 * whole text fits the grammar. Both parsers trim the text, take off one sign, check what remains
 * and apply the sign at the end. The integer parser does its own arithmetic with a range check
 * before each step, while the decimal parser hands the checked text to std::from_chars. No state
 * is kept between calls.
 */
#include "core_package/json/number_parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace core::json {

namespace {

// ASCII digits only. QChar::isDigit also accepts the digits of other scripts, which would break
// the subtraction of '0' in parseInteger and the Latin-1 conversion in parseDecimal.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint64> parseInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at the 'x'.
    // The sign is already off here: "-0x1F" gives -31.
    if (text.size() > 2 && text[0] == QLatin1Char('0')
        && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;

    // Accumulate as a negative number so that the most negative 64-bit value fits.
    qint64 accumulated = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (QChar c : text) {
        const int digit = base == 16 ? hexValue(c) : (isDigit(c) ? c.unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. The division truncates
        // toward zero, which makes the bound exact: with base 10 and accumulated
        // -922337203685477580, a digit 8 passes and reaches the limit, while a digit 9 gives none.
        if (accumulated < (limit + digit) / base)
            return std::nullopt;
        accumulated = accumulated * base - digit;
    }
    if (negative)
        return accumulated;
    // The lowest value has no positive counterpart in 64 bits, so "9223372036854775808" gives none
    // although the same digits after a minus sign parse.
    if (accumulated == limit)
        return std::nullopt;
    return -accumulated;
}

std::optional<double> parseDecimal(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    QStringView body = text;
    if (!body.isEmpty() && (body.front() == QLatin1Char('+') || body.front() == QLatin1Char('-'))) {
        negative = body.front() == QLatin1Char('-');
        body = body.mid(1);
    }
    // The trimmed text must be exactly three characters long, so a signed "+NaN" or "-NaN" gives
    // none.
    if (body == QLatin1String("NaN"))
        return text.size() == 3 ? std::optional<double>(std::numeric_limits<double>::quiet_NaN())
                                : std::nullopt;
    if (body == QLatin1String("Infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    // Check the grammar here; std::from_chars is only given text that it must accept whole.
    qsizetype i = 0;
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    while (i < body.size() && isDigit(body[i])) {
        ++i;
        ++integerDigits;
    }
    if (i < body.size() && body[i] == QLatin1Char('.')) {
        ++i;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++fractionDigits;
        }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "e3"
    // do not.
    if (integerDigits + fractionDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == QLatin1Char('e') || body[i] == QLatin1Char('E'))) {
        ++i;
        if (i < body.size() && (body[i] == QLatin1Char('+') || body[i] == QLatin1Char('-')))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;

    const std::string ascii = body.toLatin1().toStdString();
    double value = 0;
    // The sign must already be off, because std::from_chars rejects a leading plus. It also
    // ignores the locale, so the point is the decimal separator everywhere.
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small gives zero, as the reading of a literal does.
        const bool tiny = ascii.find_first_of("eE") != std::string::npos
            && ascii[ascii.find_first_of("eE") + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace core::json

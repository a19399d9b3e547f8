/*
 * Writes JSON values and doubles as text for display. textForm walks a value recursively,
 * appending to a single string, and hands floating-point numbers to decimalText. decimalText lays
 * out the shortest round-trip digits itself, and fixedText rounds the exact decimal expansion to a
 * set number of places, falling back to decimalText for values that are not finite or are too
 * large. Nothing is kept between calls.
 */
#include "core_package/json/text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace core::json {

namespace {

// Unsigned values are read as unsigned, because those above the signed 64-bit maximum would come
// out negative through qint64.
QString integerText(const Json &value)
{
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    return QString::number(value.get<qint64>());
}

// Appends to `out` instead of returning a string, so nested lists and maps build one text without
// joining copies. Texts and keys go in without quotes or escapes, so the result is for showing and
// cannot be parsed back as JSON. Recursion is as deep as the value is nested.
void appendTextForm(QString &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += QLatin1String("null");
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? QLatin1String("true") : QLatin1String("false");
        return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        out += integerText(value);
        return;
    case Json::value_t::number_float:
        out += decimalText(value.get<double>());
        return;
    case Json::value_t::string:
        out += textOf(value);
        return;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &element : value) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendTextForm(out, element);
        }
        out += QLatin1Char(']');
        return;
    }
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += toQString(it.key());
            out += QLatin1String(": ");
            appendTextForm(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        out += kindName(value);
        return;
    }
}

} // namespace

QString textForm(const Json &value)
{
    QString out;
    appendTextForm(out, value);
    return out;
}

QString decimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero is handled apart because -0.0 compares equal to 0: only signbit tells them apart, and
    // value < 0 below would lose the sign.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and the decimal exponent, from the scientific form d.ddde±x.
    char buffer[64];
    // Without a precision argument std::to_chars gives the fewest digits that read back as the
    // same double, at most 17, so the buffer has ample room.
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const size_t e = scientific.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int k = int(digits.size());
    const int n = exponent + 1; // position of the decimal point relative to the digits

    std::string text = value < 0 ? "-" : "";
    // k digits with the point after the n-th choose the layout. 120 has digits "12" and n = 3, so
    // one zero is added: "120.0". 12.5 has "125" and n = 2: "12.5". 0.001 has "1" and n = -2: "0."
    // and two zeros, then the 1. 1e-7 has n = -6, outside the plain range, and becomes "1e-7".
    if (k <= n && n <= 21) {
        text += digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        text += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        text += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        text += digits.substr(0, 1);
        if (k > 1)
            text += "." + digits.substr(1);
        text += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString fixedText(double value, int digits)
{
    digits = std::clamp(digits, 0, 20);
    if (!std::isfinite(value) || std::abs(value) >= 1e21)
        return decimalText(value);

    // A double m·2^e has at most max(0, 53 - exponent) fractional decimal digits, so printing
    // that many gives its exact value; the rounding is then done on those digits ourselves,
    // because the C library rounds exact ties to even.
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    // At least digits + 1 places are printed, so the digit that decides the rounding exists even
    // for whole numbers.
    const int exactDigits = std::max(digits + 1, 53 - binaryExponent + 1);
    std::vector<char> buffer(size_t(exactDigits) + 400);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", exactDigits, std::abs(value));
    std::string exact(buffer.data());

    const size_t point = exact.find('.');
    // The point is dropped so that a carry can run through fraction and integer digits alike. For
    // 0.125 with two places, kept is "012" and the next digit is 5, giving "013" and so "0.13".
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, size_t(digits));
    const bool roundUp = exact[point + 1 + size_t(digits)] >= '5';
    if (roundUp) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') {
            kept[size_t(i)] = '0';
            --i;
        }
        // Every digit was 9, so the number grows by one place: 9.999 with two places goes from
        // "999" to "1000".
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[size_t(i)];
    }
    // Counted from the right after rounding, because a carry may have lengthened kept: "1000" with
    // two places splits into "10" and "00".
    const size_t integerDigits = kept.size() - size_t(digits);
    std::string text = value < 0 ? "-" : "";
    text += kept.substr(0, integerDigits);
    if (digits > 0)
        text += "." + kept.substr(integerDigits);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString twoDecimals(double value)
{
    return fixedText(value, 2);
}

} // namespace core::json

#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace core::json {

// Number grammar of texts that hold numbers ("12", " 12.50 ", "1e3"). Surrounding white space
// is ignored. No thousands separators, currency signs or units: "1,200" and "₹12" do not parse.

// Whole numbers: an optional sign and decimal digits, or an optional sign and "0x"/"0X" with
// hexadecimal digits. "2.5", "", "12a" and values outside 64 bits give none.
std::optional<qint64> parseInteger(QStringView text);

// Decimals: optional sign, digits with an optional fraction (".5" and "5." included), an
// optional exponent; also "NaN", "Infinity" and "-Infinity". Anything else gives none.
std::optional<double> parseDecimal(QStringView text);

} // namespace core::json

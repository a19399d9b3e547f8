/*
 * Rounds amounts by a configured method and tells whether a tax amount is zero. roundForMethod()
 * picks the step or direction by exact name, and each path ends in round(), so results come back
 * at two decimals. The isZeroTaxAmount() overloads compare numbers directly and send texts through
 * isZeroText().
 */
#include "corvantakiosk/utils/money_rounding.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <QRegularExpression>

#include <cmath>

namespace corvanta {

namespace {

bool isZeroText(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^0-9.\\-]"));
    QString kept = text;
    kept.remove(others);
    const std::optional<double> number = core::json::parseDecimal(kept);
    return number && *number == 0.0;
}

} // namespace

double MoneyRounding::round(double amount)
{
    // Going through the decimal text gives the same digits a receipt prints; if that text cannot
    // be read back, the amount stays unrounded.
    return core::json::parseDecimal(core::json::twoDecimals(amount)).value_or(amount);
}

double MoneyRounding::roundToNearest(double amount, double step)
{
    // For 10.13 and step 0.05, the quotient 202.6 rounds to 203, and 203 * 0.05 gives 10.15. The
    // outer round() removes the binary error of that product.
    if (step > 0)
        return round(std::round(amount / step) * step);
    return round(amount);
}

double MoneyRounding::roundUpToNearest(double amount)
{
    return round(std::ceil(amount));
}

double MoneyRounding::roundDownToNearest(double amount)
{
    // floor() goes towards minus infinity, so -1.20 becomes -2, not -1.
    return round(std::floor(amount));
}

double MoneyRounding::roundForMethod(const QString &method, double amount)
{
    if (method == QLatin1String("nearest_1"))
        return roundToNearest(amount, 1.0);
    if (method == QLatin1String("round_down_1"))
        return roundDownToNearest(amount);
    if (method == QLatin1String("round_up_1"))
        return roundUpToNearest(amount);
    if (method == QLatin1String("nearest_0.50"))
        return roundToNearest(amount, 0.5);
    if (method == QLatin1String("nearest_0.05"))
        return roundToNearest(amount, 0.05);
    return round(amount);
}

bool isZeroTaxAmount(const core::json::Json &value)
{
    if (value.is_null())
        return false;
    if (value.is_number())
        return value.get<double>() == 0.0;
    return isZeroText(core::json::textForm(value));
}

bool isZeroTaxAmount(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble() == 0.0;
    default:
        return isZeroText(value.toString());
    }
}

} // namespace corvanta

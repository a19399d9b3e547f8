/*
 * Puts the sign before the currency symbol, so deduction() expects a positive size: 40 gives "-
 * ₹40.00", while -40 would carry a second minus.
 */
#include "corvantakiosk/utils/money_text.h"

#include "core_package/json/text_form.h"

namespace corvanta {

QString MoneyText::amount(double value, const QString &currency)
{
    return currency + core::json::twoDecimals(value);
}

QString MoneyText::surcharge(double value, const QString &currency)
{
    return QStringLiteral("+") + amount(value, currency);
}

QString MoneyText::deduction(double value, const QString &currency)
{
    return QStringLiteral("- ") + amount(value, currency);
}

} // namespace corvanta

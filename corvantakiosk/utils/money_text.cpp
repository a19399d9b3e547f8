#include "corvantakiosk/utils/money_text.h"

#include "corvantakiosk/core/config/app_config.h"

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

QString MoneyText::amount(double value)
{
    return amount(value, AppConfig::currencySymbol());
}

QString MoneyText::surcharge(double value)
{
    return surcharge(value, AppConfig::currencySymbol());
}

QString MoneyText::deduction(double value)
{
    return deduction(value, AppConfig::currencySymbol());
}

} // namespace corvanta

/*
 * Reads the site settings from one JSON map, filling in defaults for keys that are absent.
 */
#include "corvantakiosk/models/settings.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"

using namespace core::json;

Settings Settings::fromJson(const Json &map)
{
    requireMap(map, "settings");
    Settings settings;
    settings.companyName = textOr(map, "company_name");
    settings.companyEmail = textOr(map, "company_email");
    settings.companyPhone = textOr(map, "company_phone");
    settings.companyCountryCode = textOr(map, "company_country_code");
    settings.companyWebsite = textOr(map, "company_website");
    optionalText(map, "company_address"); // read for its kind only
    settings.siteDefaultCurrencySymbol = textOr(map, "site_default_currency_symbol");
    // The number 10 and the text "10" both give 10.
    settings.sitePhoneVerification
        = parseInteger(textFormOr(map, "site_phone_verification")).value_or(5);
    // These fallbacks repeat the member initialisers in the header, because the assignment
    // replaces whatever the initialiser set. Change both together, or a default Settings and one
    // read from an empty map will differ.
    settings.otpDigitLimit = textOr(map, "otp_digit_limit", QStringLiteral("4"));
    settings.otpExpireTime = textOr(map, "otp_expire_time", QStringLiteral("15"));
    settings.siteRoundingMethod = textOr(map, "site_rounding_method", QStringLiteral("none"));
    return settings;
}

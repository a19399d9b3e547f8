#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// The back-office's site settings, from which the app configuration takes its values. Read only.
struct Settings
{
    QString companyName;
    QString companyEmail;
    QString companyPhone;
    QString companyCountryCode;
    QString companyWebsite;
    QString siteDefaultCurrencySymbol;
    qint64 sitePhoneVerification = 5;
    QString otpDigitLimit = QStringLiteral("4");
    QString otpExpireTime = QStringLiteral("15");
    QString siteRoundingMethod = QStringLiteral("none");

    // Raises core::json::JsonTypeError when a text key holds another kind ("company_address"
    // included, though it is not held). "site_phone_verification" never fails: its text form
    // is read as an integer, 5 when that fails.
    static Settings fromJson(const core::json::Json &map);

    friend bool operator==(const Settings &, const Settings &) = default;
};

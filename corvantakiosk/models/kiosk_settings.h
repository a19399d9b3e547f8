#pragma once

#include "core_package/json/json_value.h"

#include <QString>
#include <QStringList>

// What the outlet set for its kiosks.
struct KioskSettings
{
    QStringList paymentModes; // offered at checkout
    bool kotPrint = false; // print a kitchen order ticket
    bool kotPrintWithQr = false; // add a QR code to the kitchen ticket
    bool customerPhoneMandatory = false;
    QString adminPin; // the staff PIN of the settings area; a secret, never printed

    // Raises core::json::JsonTypeError when a flag is not a bool, "admin_pin" is not a text
    // (a PIN given as a number fails) or "payment_modes" holds a non-text.
    static KioskSettings fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const KioskSettings &, const KioskSettings &) = default;
};

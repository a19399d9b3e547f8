#pragma once

#include "core_package/json/json_value.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

// Which names hold secrets, and how diagnostics hide them.

// Key names that look secret, matched anywhere in the key and without regard to case:
// secret, password, passwd, api key, private key, access token, auth token and the payment
// gateways' names.
const QRegularExpression &secretNamePattern();

// A name whose value is never shown: the pattern above, and the PIN, token, authorisation and
// API-key names that headers and records use ("admin_pin", "Authorization", "x-api-key",
// "token", "payment_gateways").
bool isSecretName(QStringView name);

// A copy of any value for diagnostic output: the value of every entry with a secret name, at
// every depth, is replaced by "<redacted>".
core::json::Json redactedForDiagnostics(const core::json::Json &value);

// The value of a header as a diagnostic line may show it.
QString redactedHeaderValue(const QString &name, const QString &value);

inline constexpr const char *kRedacted = "<redacted>";

#pragma once

#include "corvantakiosk/models/settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

// Request headers, bearer tokens and the app settings that the back-office supplies (company
// contacts, currency symbol, rounding method, phone verification). A static holder: never
// instantiated. The app settings keep their defaults until loadSettings or initializeSettings
// replaces them; secure storage keeps them so that an offline start has the last known values.
class AppConfig
{
public:
    AppConfig() = delete;

    // Ordered header list (name, value).
    using Headers = QList<QPair<QString, QString>>;

    // A new list on every read: "Content-Type" = "application/json", "x-api-key" = the
    // installation's API key, "X-Tenant" = the store record's tenant id ("0" without one).
    static Headers API_HEADERS();
    // Replaces the value of `name` in `headers` (case-insensitive), or appends it.
    static void setHeader(Headers &headers, const QString &name, const QString &value);

    // The installation's API key.
    static QString apiKey();
    // Bearer token of the kitchens and offers calls: the installation's, until set here.
    static QString authToken();
    static void setAuthToken(const QString &token);
    // Bearer token of the payment-status update, an installation setting of its own.
    static QString paymentUpdateToken();

    // The app settings.
    static QString companyName();
    static QString companyEmail();
    static QString companyPhone();
    static QString companyCountryCode();
    static QString currencySymbol(); // default "₹"
    static qint64 phoneVerification(); // default 0
    static QString otpDigitLimit(); // default "6"
    static QString otpExpireTime(); // default "5"
    static QString roundingMethod(); // default "none"

    // Sets the nine app settings from the record, then saves them as one map in secure
    // storage. A failed save is printed; the new values stay in force. Never raises.
    static QCoro::Task<void> initializeSettings(Settings settings);
    // Reads the saved map: each setting takes its saved value or, when the key is missing,
    // its default. An empty map leaves the values as they are. An error (a saved value of the
    // wrong kind included) is printed and ends the load. Never raises.
    static QCoro::Task<void> loadSettings();

    // Tests and tools: every app setting back to its default, the auth token to the
    // installation's.
    static void restoreDefaults();
};

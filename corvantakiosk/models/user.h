#pragma once

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// The signed-in user, kept as JSON text in the preferences store.
struct User
{
    qint64 id = 0;
    QString name;
    QString firstName;
    QString lastName;
    std::optional<QString> phone;
    QString email;
    QString username;
    QString balance = QStringLiteral("0.00");
    QString currencyBalance = QStringLiteral("₹0.00");
    QString image;
    qint64 roleId = 0;
    QString countryCode;
    qint64 order = 0;
    QString createDate;
    QString updateDate;

    // Raises core::json::JsonTypeError when a key holds a value of another kind.
    static User fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const User &, const User &) = default;
};

#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// The dining table this kiosk serves, kept as JSON text in the preferences store.
struct TableModel
{
    qint64 id = 0;
    QString name;
    QString slug;
    qint64 size = 0;
    QString qrCode;
    qint64 branchId = 0;
    QString branchName;
    qint64 status = 0;
    QString qr;
    QString branchAddress;
    QString branchPhone;

    // Raises core::json::JsonTypeError when a key holds a value of another kind.
    static TableModel fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const TableModel &, const TableModel &) = default;
};

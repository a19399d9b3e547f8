#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// The tenant (the restaurant or shop) of a branch.
struct TenantModel
{
    qint64 id = 0;
    QString name;
    QString subdomain;

    static TenantModel fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const TenantModel &, const TenantModel &) = default;
};

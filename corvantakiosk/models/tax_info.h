/*
 * Holds a tax registration number with its applied taxes, converts them to and from JSON and
 * compares records by value.
 */
#pragma once

#include "corvantakiosk/models/applied_tax.h"

#include "core_package/json/json_value.h"

#include <QList>
#include <QString>

// The outlet's tax registration.
struct TaxInfo
{
    QString taxRegNumber;
    QList<AppliedTax> appliedTaxes;

    static TaxInfo fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const TaxInfo &, const TaxInfo &) = default;
};

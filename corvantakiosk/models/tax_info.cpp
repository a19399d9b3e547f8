/*
 * Converts the tax registration number and the list of applied taxes to and from JSON, leaving the
 * entries to AppliedTax and adding their position to its errors.
 */
#include "corvantakiosk/models/tax_info.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

TaxInfo TaxInfo::fromJson(const Json &map)
{
    requireMap(map, "taxes");
    TaxInfo info;
    info.taxRegNumber = textOr(map, "tax_reg_number");
    const Json taxes = listOr(map, "applied_taxes");
    for (size_t i = 0; i < taxes.size(); ++i) {
        // Names the entry in errors: the third one is reported as "applied_taxes[2]".
        const QString field = QStringLiteral("applied_taxes[%1]").arg(i);
        if (!taxes[i].is_object())
            throw JsonTypeError(field, QStringLiteral("map"), kindName(taxes[i]));
        try {
            info.appliedTaxes.append(AppliedTax::fromJson(taxes[i]));
        } catch (const JsonTypeError &error) {
            // AppliedTax knows only its own keys, so the list position is put in front here.
            throw error.under(field);
        }
    }
    return info;
}

Json TaxInfo::toJson() const
{
    Json map = Json::object();
    map["tax_reg_number"] = core::json::toJson(taxRegNumber);
    Json taxes = Json::array();
    for (const AppliedTax &tax : appliedTaxes)
        taxes.push_back(tax.toJson());
    map["applied_taxes"] = std::move(taxes);
    return map;
}

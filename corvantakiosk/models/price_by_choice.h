#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// Products priced by their choices: no price of their own, the customer pays the options
// chosen in the product's required modifier groups. The one place that decides, from the
// product record alone, whether a product is choice-priced, whether its choice list can be
// ordered now, its "From" price, how many options a group requires and allows, and which
// option a chosen-option text of a cart line stands for.
//
// Stateless; every function accepts malformed data without raising (a value of the wrong kind
// counts as absent; elements that are not maps are skipped). A chosen modifier travels in a
// cart line's extras as "modifier_" + group name + ":" + option name.
class PriceByChoice
{
public:
    using Json = core::json::Json;

    // A group or option is active unless its "status" is false or reads as the number 10.
    static bool isActive(const Json &groupOrOption);
    static bool isGroupRequired(const Json &group);
    static bool isChoiceGroup(const Json &group); // active and required
    static Json requiredGroups(const Product &product); // list of group maps, in order
    static Json activeOptions(const Json &group); // list of option maps, in order
    // The first of "convert_price", "flat_price", "price" that reads as a number; else 0.
    static double optionPrice(const Json &option);

    static bool choiceListUnavailable(const Product &product);
    static bool isChoicePriced(
        const Product &product, std::optional<double> effectiveBasePrice = std::nullopt);
    // The cheapest admissible choice summed over the required groups; the product's own price
    // is not part of it. None unless the product is choice-priced.
    static std::optional<double> fromPrice(const Product &product);

    static qint64 effectiveMinSelections(const Json &group);
    static std::optional<qint64> effectiveMaxSelections(const Json &group); // none: no limit

    // The option details {"id", "name", "price", "extra_price", "modifier_group_id"} of a
    // chosen-option text, or none when it stands for no single option.
    static std::optional<Json> resolveSelectedOption(
        const QString &selected, const Json &extras, const Json &modifierGroups);

private:
    static bool _isCandidate(const Product &product, std::optional<double> basePrice);
    static Json _optionDetails(const Json &option, const std::optional<Json> &groupId = {});
};

/*
 * Works out choice pricing from a product's modifier groups, in layers. isActive and
 * isGroupRequired judge single maps, requiredGroups and activeOptions filter lists with them, and
 * the product-level questions combine those lists with the checks in _isCandidate. fromPrice
 * relies on isChoicePriced having ruled out groups without options. Separately,
 * resolveSelectedOption turns a cart line's chosen-option text back into an option, by name and
 * without looking at its status.
 */
#include "corvantakiosk/models/price_by_choice.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <algorithm>

using namespace core::json;

namespace {

constexpr double inactiveStatus = 10.0;

// The text form of a present, non-null value; empty text otherwise.
QString textOrEmpty(const Json &map, std::string_view key)
{
    return textFormOr(map, key);
}

std::optional<double> numberIn(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseDecimal(textOf(value));
    return std::nullopt;
}

std::optional<qint64> wholeNumberUnder(const Json &group, std::string_view key)
{
    // Going through the text form lets the number 2 and the text "2" give the same result.
    const Json *value = valueOf(group, key);
    return value ? parseInteger(textForm(*value)) : std::nullopt;
}

// Weight flags read leniently: only a true bool counts.
bool weightFlagSet(const Product &product, std::string_view key)
{
    if (!product.weightConfig)
        return false;
    const Json *value = find(*product.weightConfig, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

bool PriceByChoice::isActive(const Json &groupOrOption)
{
    if (!groupOrOption.is_object())
        return false;
    const Json *status = valueOf(groupOrOption, "status");
    // A missing or null status counts as active, and so does one that doesn't read as a number.
    if (!status)
        return true;
    // Booleans are settled before the numeric reading, which is meant for numbers and texts such
    // as "10".
    if (status->is_boolean())
        return status->get<bool>();
    const std::optional<double> number = parseDecimal(textForm(*status));
    return !number || *number != inactiveStatus;
}

bool PriceByChoice::isGroupRequired(const Json &group)
{
    if (!group.is_object())
        return false;
    // Only a positive answer ends the check here. With "is_required" false and "min_selections" 2,
    // the group still counts as required through its minimum.
    if (const Json *required = valueOf(group, "is_required")) {
        if ((required->is_boolean() && required->get<bool>())
            || (required->is_number() && required->get<double>() == 1.0)
            || textForm(*required) == QLatin1String("1"))
            return true;
    }
    const Json *minimum = valueOf(group, "min_selections");
    if (!minimum)
        return false;
    const std::optional<double> least = parseDecimal(textForm(*minimum));
    return least && *least >= 1.0;
}

bool PriceByChoice::isChoiceGroup(const Json &group)
{
    return isActive(group) && isGroupRequired(group);
}

PriceByChoice::Json PriceByChoice::requiredGroups(const Product &product)
{
    Json groups = Json::array();
    for (const Json &group : product.modifierGroups) {
        if (group.is_object() && isChoiceGroup(group))
            groups.push_back(group);
    }
    return groups;
}

PriceByChoice::Json PriceByChoice::activeOptions(const Json &group)
{
    Json options = Json::array();
    const Json *modifiers = find(group, "modifiers");
    if (!modifiers || !modifiers->is_array())
        return options;
    for (const Json &option : *modifiers) {
        if (isActive(option))
            options.push_back(option);
    }
    return options;
}

double PriceByChoice::optionPrice(const Json &option)
{
    if (!option.is_object())
        return 0.0;
    for (const std::string_view key : {"convert_price", "flat_price", "price"}) {
        if (const Json *value = valueOf(option, key)) {
            // A value that can't be read passes the search on to the next key, but a readable zero
            // ends it: "convert_price" 0 with "price" 4 gives 0.
            if (const std::optional<double> price = numberIn(*value))
                return *price;
        }
    }
    return 0.0;
}

// Decides whether a product may be choice-priced before its groups are looked at. The order
// matters: placeholders, combos and products sold by weight are refused even when priceByChoice is
// set, while that flag skips the price and variation checks below it. Without the flag, a product
// with a price above zero, fixed variants or a non-empty variation entry is refused.
bool PriceByChoice::_isCandidate(const Product &product, std::optional<double> basePrice)
{
    if (product.isOpenItemPlaceholder || product.isCombo)
        return false;
    if (weightFlagSet(product, "requires_scale") || weightFlagSet(product, "is_weight_based"))
        return false;
    if (product.priceByChoice.value_or(false))
        return true;
    // A base price handed in by the caller replaces the product's own, so the answer can differ
    // between the two.
    if (basePrice.value_or(product.price()) > 0)
        return false;
    if (weightFlagSet(product, "has_fixed_variants"))
        return false;
    for (const Json &entries : product.variations) {
        if (!entries.empty())
            return false;
    }
    return true;
}

// True when a candidate has at least one required group with no active option left, since that
// group could not be satisfied. A product without required groups gives false.
bool PriceByChoice::choiceListUnavailable(const Product &product)
{
    if (!_isCandidate(product, std::nullopt))
        return false;
    const Json groups = requiredGroups(product);
    return std::any_of(groups.begin(), groups.end(),
        [](const Json &group) { return activeOptions(group).empty(); });
}

bool PriceByChoice::isChoicePriced(const Product &product, std::optional<double> effectiveBasePrice)
{
    if (!_isCandidate(product, effectiveBasePrice))
        return false;
    const Json groups = requiredGroups(product);
    if (groups.empty())
        return false;
    bool somethingCosts = false;
    for (const Json &group : groups) {
        const Json options = activeOptions(group);
        // One required group without active options rules out the whole product, whatever the
        // other groups hold.
        if (options.empty())
            return false;
        for (const Json &option : options)
            somethingCosts = somethingCosts || optionPrice(option) > 0;
    }
    // Unflagged products need at least one option costing more than zero; otherwise a free product
    // with required choices would count as choice-priced. A flagged product passes even if all its
    // options are free.
    return product.priceByChoice.value_or(false) || somethingCosts;
}

// Adds up the cheapest options of each required group, as many as its minimum asks for. With
// prices 3, 1 and 2 and "min_selections" 2, the group adds 1 + 2 = 3.
std::optional<double> PriceByChoice::fromPrice(const Product &product)
{
    if (!isChoicePriced(product))
        return std::nullopt;
    double total = 0.0;
    for (const Json &group : requiredGroups(product)) {
        std::vector<double> prices;
        for (const Json &option : activeOptions(group))
            prices.push_back(optionPrice(option));
        std::sort(prices.begin(), prices.end());
        const qint64 least = wholeNumberUnder(group, "min_selections").value_or(0);
        // A missing or zero minimum still takes one option, and a minimum above the list's length
        // takes the whole list. clamp needs an upper bound of at least 1, which holds because
        // isChoicePriced refuses groups with no active options.
        const qint64 count = std::clamp<qint64>(least, 1, qint64(prices.size()));
        for (qint64 i = 0; i < count; ++i)
            total += prices[size_t(i)];
    }
    return total;
}

// An active, required group asks for at least one option even when its stated minimum is 0 or
// missing; other groups keep their stated minimum, or 0.
qint64 PriceByChoice::effectiveMinSelections(const Json &group)
{
    const qint64 least = wholeNumberUnder(group, "min_selections").value_or(0);
    return isChoiceGroup(group) ? std::max<qint64>(least, 1) : least;
}

// A readable "max_selections" wins. Without one, an active required group allows a single choice,
// unless its minimum is above 1: a minimum of 3 gives no limit, as a limit of 1 could never be
// met.
std::optional<qint64> PriceByChoice::effectiveMaxSelections(const Json &group)
{
    if (const std::optional<qint64> most = wholeNumberUnder(group, "max_selections"))
        return most;
    if (!isChoiceGroup(group))
        return std::nullopt;
    return effectiveMinSelections(group) > 1 ? std::nullopt : std::optional<qint64>(1);
}

// Tries the modifier groups first, then falls back to the extras by bare name. Inactive options
// are matched too, so a line chosen earlier still resolves after its option is switched off.
std::optional<PriceByChoice::Json> PriceByChoice::resolveSelectedOption(
    const QString &selected, const Json &extras, const Json &modifierGroups)
{
    if (modifierGroups.is_array()) {
        for (const Json &group : modifierGroups) {
            if (!group.is_object())
                continue;
            const QString prefix
                = QStringLiteral("modifier_") + textOrEmpty(group, "name") + QLatin1Char(':');
            // The prefix ends in the colon, so a group "Size" doesn't claim the text
            // "modifier_Sizes:Large". When groups share a name, a later one is tried if the
            // earlier has no such option.
            if (!selected.startsWith(prefix))
                continue;
            const QString optionName = selected.mid(prefix.size()).trimmed();
            const Json *modifiers = find(group, "modifiers");
            if (!modifiers || !modifiers->is_array())
                continue;
            for (const Json &option : *modifiers) {
                if (option.is_object() && textOrEmpty(option, "name").trimmed() == optionName) {
                    const Json *groupId = find(group, "id");
                    return _optionDetails(
                        option, groupId ? std::optional<Json>(*groupId) : std::nullopt);
                }
            }
        }
    }

    // The fallback keeps only what follows the last colon: "modifier_Sauce:Garlic" is looked up as
    // "Garlic", and a text without a colon is used whole.
    const qsizetype colon = selected.lastIndexOf(QLatin1Char(':'));
    const QString bareName = (colon >= 0 ? selected.mid(colon + 1) : selected).trimmed();
    const Json *match = nullptr;
    int matches = 0;
    if (extras.is_array()) {
        for (const Json &extra : extras) {
            if (extra.is_object() && textOrEmpty(extra, "name").trimmed() == bareName) {
                match = &extra;
                ++matches;
            }
        }
    }
    // The group is no longer known here, so two extras of the same name can't be told apart and
    // give none rather than a guess.
    if (matches != 1)
        return std::nullopt;
    return _optionDetails(*match);
}

PriceByChoice::Json PriceByChoice::_optionDetails(
    const Json &option, const std::optional<Json> &groupId)
{
    const double price = optionPrice(option);
    const Json *id = find(option, "id");
    Json groupOfOption;
    // The id of the group the option was found in comes before the option's own
    // "modifier_group_id"; with neither, the member stays null.
    if (groupId && !groupId->is_null())
        groupOfOption = *groupId;
    else if (const Json *own = find(option, "modifier_group_id"))
        groupOfOption = *own;
    return Json::object({
        {"id", id ? *id : Json()},
        {"name", toJson(textOrEmpty(option, "name"))},
        {"price", price},
        {"extra_price", price},
        {"modifier_group_id", std::move(groupOfOption)},
    });
}

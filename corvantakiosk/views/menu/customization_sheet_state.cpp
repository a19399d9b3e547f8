/*
 * Holds what a customer has picked for one product, prices it, turns it into rows for the page and
 * finally puts it in the cart. Picks live in three places: m_selections by attribute key, m_extras
 * as text entries and m_addons as whole JSON objects. A tap or a clear runs the callback stored
 * for that row, which changes the picks, then updateTotalPrice works out the price and rebuild
 * replaces rows and callbacks together. Adding to the cart first lists missing choices, then
 * builds the customisation map, then checks stock in a coroutine that may outlive the sheet, so it
 * tests a shared flag after each wait.
 */
#include "corvantakiosk/views/menu/customization_sheet_state.h"

#include "corvantakiosk/services/item_stock_check.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/customisation_attributes.h"
#include "corvantakiosk/models/order_type.h"
#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/inventory_error_view.h"
#include "corvantakiosk/views/menu/sheet_cart.h"
#include "corvantakiosk/views/menu/sheet_pricing.h"
#include "corvantakiosk/views/menu/sheet_values.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <QSet>

#include <algorithm>

namespace corvanta {

using core::json::Json;
using core::json::textOf;
using core::json::twoDecimals;
using namespace sheetvalues;
using namespace sheet_pricing;

namespace {

// One source is kept for the whole process and starts empty. Until installCandidateSource fills
// it, the constructor's test of the source fails and no half-and-half partners are collected.
CustomizationSheetState::CandidateSource &installedCandidates()
{
    static CustomizationSheetState::CandidateSource source;
    return source;
}

QString nameOf(const Json &option)
{
    return textAt(option, "name");
}

Json emptyList()
{
    return Json::array();
}

} // namespace

// A modifier group as the sheet draws and checks it.
struct CustomizationSheetState::Group
{
    Json map;
    QString name;
    Json options = Json::array();
    // For a choice group both limits come from PriceByChoice, for other groups from the product's
    // data. No maximum means that any number may be picked.
    qint64 minimum = 0;
    std::optional<qint64> maximum;
    bool required = false;
    // Decides between check rows and radio rows: it is false only when the maximum is 1 or less.
    bool several = true;
    bool choice = false;

    // Picks of a group are stored in m_extras behind this prefix, so Garlic from Dips becomes
    // "modifier_Dips:Garlic". The closing colon keeps a group named Dip from matching the entries
    // of Dips. _firstUnmetChoiceMessage and missingChoices build the same text by hand and must
    // change with it.
    QString prefix() const { return QStringLiteral("modifier_") + name + QLatin1Char(':'); }
};

CustomizationSheetState::Context CustomizationSheetState::runningContext()
{
    Context context;
    auto &registry = platform::ServiceRegistry::instance();
    context.selection = registry.tryFind<ServiceSelectionController>();
    context.cart = SheetCart::current();
    context.candidates = installedCandidates();
    context.halfHalfRule = StoreInfoManager::halfHalfPriceRule();
    context.currency = AppConfig::currencySymbol();
    return context;
}

void CustomizationSheetState::installCandidateSource(CandidateSource source)
{
    installedCandidates() = std::move(source);
}

CustomizationSheetState::CustomizationSheetState(Product product, Context context, QObject *parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_context(std::move(context))
{
    // This must be settled before the first updateTotalPrice, which takes the base price or 0
    // depending on it.
    m_choicePriced = PriceByChoice::isChoicePriced(m_product, _effectiveBaseFor(m_product));
    if (m_product.allowHalfHalf && m_context.candidates) {
        // Read through, not detached: only the few candidates are copied out of the menu, and
        // only their ids are kept to take each product once.
        const QList<Product> menu = m_context.candidates();
        // Starting with the product's own id keeps it from being offered as its own second half.
        QSet<QString> seen {m_product.id};
        for (const Product &candidate : menu) {
            if (!candidate.allowHalfHalf || candidate.categoryId != m_product.categoryId)
                continue;
            if (seen.contains(candidate.id))
                continue;
            seen.insert(candidate.id);
            m_candidatePool.append(candidate);
        }
    }
    // The defaults come first, since the price and the rows are both worked out from m_selections.
    _initializeSelections();
    updateTotalPrice();
}

// Coroutines waiting on the stock check or the error view hold the same flag, and setting it to
// false is how they learn that they must not touch this object again.
CustomizationSheetState::~CustomizationSheetState()
{
    *m_alive = false;
}

// The price follows the order type chosen on the kiosk. Without a selection controller it is the
// product's plain price.
double CustomizationSheetState::_effectiveBaseFor(const Product &product) const
{
    if (!m_context.selection)
        return product.price();
    return product.getEffectivePrice(
        OrderType::fromServiceType(m_context.selection->serviceType()));
}

QString CustomizationSheetState::_getVariationType(const Json &options)
{
    return customisation_attributes::typeOf(options);
}

bool CustomizationSheetState::_isPrimaryAttribute(const QString &type)
{
    return isPrimaryAttribute(type);
}

bool CustomizationSheetState::_isMultiSelectType(const QString &type)
{
    return isMultiSelectType(type);
}

// Gives each attribute its starting value in the shape the rest of the class expects: a list for
// multi-select types and a text for the others. Box weight and crust start empty, while other
// single choices start on their first option, so the first price shown already counts that option.
void CustomizationSheetState::_initializeSelections()
{
    if (offersBoxWeight(m_product))
        m_selections["box_weight"] = "";
    for (const auto &[key, options] : variationsOf(m_product).items()) {
        if (!options.is_array() || options.empty())
            continue;
        const QString type = _getVariationType(options);
        if (_isMultiSelectType(type))
            m_selections[key] = emptyList();
        else if (isCrustType(type))
            m_selections[key] = "";
        else
            m_selections[key] = core::json::toJson(nameOf(options.front()));
    }
}

// Works out the price in a fixed order: the primary choice, then the pairing with a second half,
// then extras and add-ons. Because those come last, they are added once to the paired price and
// take no part in the half-and-half rule.
void CustomizationSheetState::updateTotalPrice()
{
    const double base = m_choicePriced ? 0.0 : _effectiveBaseFor(m_product);
    const PrimaryPrice primary = primaryPrice(m_product, base, m_selections);
    double total = primary.amount;
    // Stored before the partner is priced, because both halves are compared at the same primary
    // choice, and the candidate rows use it again in rebuild.
    m_primaryChoice = primary.choice;
    if (m_secondHalf) {
        const std::optional<double> partner = _halfBasePrice(*m_secondHalf, m_primaryChoice);
        // A partner that has no price at the new primary choice is dropped, for example after the
        // customer moves to a size it lacks. Half-and-half mode stays on, so missingChoices then
        // asks for another second half.
        if (!partner)
            m_secondHalf.reset();
        else
            total = _halfPairPrice(total, *partner);
    }
    m_totalPrice = withChoices(total, m_product, m_choicePriced, m_selections, m_extras, m_addons);
    // Comes last because the rows read m_primaryChoice and m_secondHalf, and the signal it emits
    // makes the button show the new total.
    rebuild();
}

// An empty result means that the candidate cannot be paired at this primary choice.
// updateTotalPrice and _halfCandidates both rely on that meaning.
std::optional<double> CustomizationSheetState::_halfBasePrice(
    const Product &candidate, const std::optional<QString> &primary) const
{
    return halfBasePrice(candidate, _effectiveBaseFor(candidate), primary);
}

double CustomizationSheetState::_halfPairPrice(double first, double second) const
{
    return halfPairPrice(first, second, m_context.halfHalfRule);
}

// The pool is fixed when the sheet opens, but which of its products fit depends on the current
// primary choice, so the filter runs at each rebuild.
QList<Product> CustomizationSheetState::_halfCandidates() const
{
    QList<Product> found;
    if (!m_product.allowHalfHalf)
        return found;
    for (const Product &candidate : m_candidatePool) {
        if (_halfBasePrice(candidate, m_primaryChoice))
            found.append(candidate);
    }
    return found;
}

// Reads the groups from the product's JSON at each call, passing over entries that are not
// objects. The picks are not part of a Group: callers find them in m_extras through its prefix.
std::vector<CustomizationSheetState::Group> CustomizationSheetState::modifierGroupsOf() const
{
    std::vector<Group> groups;
    const Json &list = m_product.modifierGroups.get();
    if (!list.is_array())
        return groups;
    for (const Json &map : list) {
        if (!map.is_object())
            continue;
        Group group;
        group.map = map;
        group.name = textAt(map, "name");
        // The fallback name also becomes part of the stored entries, so the two other places that
        // read group names use the same one.
        if (at(map, "name").is_null())
            group.name = QStringLiteral("Modifiers");
        const Json &options = at(map, "modifiers");
        if (options.is_array())
            group.options = options;
        // Only a product priced by choice has choice groups. For any other product the same data
        // is read as an ordinary group.
        group.choice = m_choicePriced && PriceByChoice::isChoiceGroup(map);
        if (group.choice) {
            group.minimum = PriceByChoice::effectiveMinSelections(map);
            group.maximum = PriceByChoice::effectiveMaxSelections(map);
        } else {
            group.minimum = whole(at(map, "min_selections")).value_or(0);
            group.maximum = whole(at(map, "max_selections"));
        }
        const Json &required = at(map, "is_required");
        // A choice group is required whatever its data says. Otherwise only the number 1 or a true
        // boolean counts: 2 or the text "1" leaves the group optional.
        group.required = group.choice || (required.is_number() && required.get<double>() == 1.0)
            || (required.is_boolean() && required.get<bool>());
        group.several = !group.maximum || *group.maximum > 1;
        groups.push_back(std::move(group));
    }
    return groups;
}

// Finds the first required choice group, in product order, that has too few picks. buttonText uses
// only whether there is a message, and shows the price once there is none.
std::optional<QString> CustomizationSheetState::_firstUnmetChoiceMessage() const
{
    if (!m_choicePriced)
        return std::nullopt;
    const Json &list = m_product.modifierGroups.get();
    if (!list.is_array())
        return std::nullopt;
    for (const Json &group : list) {
        if (!group.is_object() || !PriceByChoice::isActive(group)
            || !PriceByChoice::isGroupRequired(group))
            continue;
        const Json &options = at(group, "modifiers");
        const bool anyActive = options.is_array()
            && std::any_of(options.begin(), options.end(),
                [](const Json &option) { return PriceByChoice::isActive(option); });
        // A required group without an active option could never be completed, so it is passed over
        // and does not block the button.
        if (!anyActive)
            continue;
        const QString name
            = at(group, "name").is_null() ? QStringLiteral("Modifiers") : textAt(group, "name");
        const QString prefix = QStringLiteral("modifier_") + name + QLatin1Char(':');
        const qint64 chosen = std::count_if(m_extras.begin(), m_extras.end(),
            [&](const QString &entry) { return entry.startsWith(prefix); });
        const qint64 minimum = PriceByChoice::effectiveMinSelections(group);
        // With a minimum of 2 and one pick in Dips, 1 is below 2 and the text asks for at least 2.
        // With a minimum of 1 and no pick it asks simply for a choice.
        if (chosen < minimum) {
            if (minimum < 2)
                return tr("Please choose: %1").arg(name);
            return tr("Please choose at least %1: %2").arg(QString::number(minimum), name);
        }
    }
    return std::nullopt;
}

QString CustomizationSheetState::buttonText() const
{
    if (_firstUnmetChoiceMessage())
        return tr("Select an option");
    return tr("Add to Cart - %1").arg(money(m_context.currency, m_totalPrice));
}

QString CustomizationSheetState::priceLabel(
    const Json &price, const Json *onlinePrice, bool modifierRow) const
{
    return sheet_pricing::priceLabel(
        m_product, m_choicePriced, m_context.currency, price, onlinePrice, modifierRow);
}

// The route by which row callbacks and setHalfHalfMode change the picks. A change made outside it
// would leave the total, the rows and the button text showing the earlier state.
void CustomizationSheetState::changeAndRecompute(const std::function<void()> &change)
{
    change();
    updateTotalPrice();
}

void CustomizationSheetState::rebuild()
{
    SheetRowBuilder rows;
    _boxWeightRows(rows);
    _attributeRows(rows);
    _halfHalfRows(rows);
    _modifierGroupRows(rows);
    _looseExtraRows(rows);
    _addonRows(rows);
    // Callbacks are stored by row number, so they are put in place before the new rows are
    // published. A tap that arrives after the rows change then finds the callback belonging to its
    // row.
    m_taps = std::move(rows.taps);
    m_clears = std::move(rows.clears);
    m_rows.setRows(std::move(rows.rows));
    emit changed();
}

// Box weight is kept under the fixed key "box_weight" and not under an attribute key.
// _initializeSelections, missingChoices and buildCustomizationMap read or write that same key.
void CustomizationSheetState::_boxWeightRows(SheetRowBuilder &rows)
{
    if (!offersBoxWeight(m_product))
        return;
    rows.header(QStringLiteral("box"), tr("Select Box Weight"), true, false);
    const QString chosen = selectedText(m_selections, "box_weight");
    for (const Json &entry : variantWeightsOf(m_product)) {
        const QString name = textAt(entry, "variation_name");
        const Json *online = &at(entry, "online_price");
        rows.option(QStringLiteral("radio"), QStringLiteral("box:") + name, name,
            priceLabel(at(entry, "price"), online, false), chosen == name, [this, name] {
                changeAndRecompute([&] { m_selections["box_weight"] = core::json::toJson(name); });
            });
    }
}

// Draws one section for each attribute of the product, with check rows for multi-select types and
// radio rows for the rest. Box weight is left out here because _boxWeightRows draws it.
void CustomizationSheetState::_attributeRows(SheetRowBuilder &rows)
{
    for (const auto &[key, options] : variationsOf(m_product).items()) {
        if (!options.is_array() || options.empty())
            continue;
        const QString type = variationType(options);
        // Entries that are not option maps have no name and no price: they are not offered.
        if (isBoxWeightType(type)
            || std::none_of(options.begin(), options.end(),
                [](const Json &entry) { return entry.is_object(); }))
            continue;
        const QString sectionKey = QStringLiteral("attr:") + core::json::toQString(key);
        const bool primary = isPrimaryAttribute(type);
        const QString title = primary ? tr("Select %1").arg(type) : type;
        // The callbacks run long after this loop has ended, so each one keeps its own copy of the
        // key.
        const std::string attribute = key;
        if (isMultiSelectType(type)) {
            const Json &chosen = at(m_selections, key);
            const bool any = chosen.is_array() && !chosen.empty();
            rows.header(sectionKey, title, false, any, [this, attribute] {
                changeAndRecompute([&] { m_selections[attribute] = emptyList(); });
            });
            for (const Json &entry : options) {
                if (!entry.is_object())
                    continue;
                const QString name = nameOf(entry);
                const Json nameJson = core::json::toJson(name);
                // The ticked state is captured when the row is made. That is enough because each
                // change rebuilds the rows, giving them callbacks with the new state.
                const bool ticked = chosen.is_array()
                    && std::find(chosen.begin(), chosen.end(), nameJson) != chosen.end();
                rows.option(QStringLiteral("check"), sectionKey + QLatin1Char(':') + name, name,
                    priceLabel(at(entry, "price"), &at(entry, "online_price"), false), ticked,
                    [this, attribute, nameJson, ticked] {
                        changeAndRecompute([&] {
                            // The value is turned into a list first if it is not one, since adding
                            // to or removing from it needs an array.
                            Json &list = m_selections[attribute];
                            if (!list.is_array())
                                list = emptyList();
                            if (ticked)
                                list.erase(
                                    std::remove(list.begin(), list.end(), nameJson), list.end());
                            else
                                list.push_back(nameJson);
                        });
                    });
            }
            continue;
        }
        const QString chosen = selectedText(m_selections, key);
        // Crust may stay empty: it gets no default, missingChoices does not ask for it, and the
        // clear action below sets it back to an empty text.
        const bool crust = isCrustType(type);
        rows.header(sectionKey, title, primary && !crust, crust && !chosen.isEmpty(),
            [this, attribute] { changeAndRecompute([&] { m_selections[attribute] = ""; }); });
        for (const Json &entry : options) {
            if (!entry.is_object())
                continue;
            const QString name = nameOf(entry);
            rows.option(QStringLiteral("radio"), sectionKey + QLatin1Char(':') + name, name,
                priceLabel(at(entry, "price"), &at(entry, "online_price"), false), chosen == name,
                [this, attribute, name] {
                    changeAndRecompute([&] { m_selections[attribute] = core::json::toJson(name); });
                });
        }
    }
}

// Offers the pairing with a second product. Outside half-and-half mode only the tiles and an
// introduction are shown; in the mode come both halves, the possible partners and, once one is
// chosen, a summary.
void CustomizationSheetState::_halfHalfRows(SheetRowBuilder &rows)
{
    const QList<Product> candidates = _halfCandidates();
    // While the mode is on the section stays even without candidates, as can happen after a change
    // of size. The customer then sees why there is nothing to choose and can still leave the mode.
    if (candidates.isEmpty() && !m_halfHalfMode)
        return;
    // For halves priced at 10 and 14 the first text stands for 12 and the second for 14. Any rule
    // other than "average" gets the second text.
    const QString rule = m_context.halfHalfRule == QLatin1String("average")
        ? tr("You pay the average price of the two halves.")
        : tr("You pay the price of the more expensive half.");
    rows.header(QStringLiteral("half"), tr("Half & Half"), false, m_halfHalfMode, [this] {
        changeAndRecompute([&] {
            m_halfHalfMode = false;
            m_secondHalf.reset();
        });
    });
    SheetRow tiles;
    tiles.kind = QStringLiteral("tiles");
    tiles.key = QStringLiteral("half:tiles");
    tiles.selected = m_halfHalfMode;
    rows.add(std::move(tiles));
    if (!m_halfHalfMode) {
        rows.text(QStringLiteral("half:intro"),
            tr("Want two different pizzas on one base? Choose Half & Half. %1").arg(rule));
        return;
    }
    rows.text(QStringLiteral("half:first"), tr("First half: %1").arg(m_product.name));
    if (m_secondHalf)
        rows.text(QStringLiteral("half:second"), tr("Second half: %1").arg(m_secondHalf->name));
    else
        rows.text(QStringLiteral("half:second"), tr("Second half: choose one below"), true);
    if (candidates.isEmpty()) {
        rows.text(QStringLiteral("half:none"),
            m_primaryChoice
                ? tr("No other pizza is available in %1 for Half & Half.").arg(*m_primaryChoice)
                : tr("No other pizza is available for Half & Half."));
    } else {
        rows.text(QStringLiteral("half:list"),
            m_primaryChoice ? tr("Pizzas available in %1 (price shown is for a whole pizza):")
                                  .arg(*m_primaryChoice)
                            : tr("Pizzas available (price shown is for a whole pizza):"));
        for (const Product &candidate : candidates) {
            // _halfCandidates kept only products that have a price at this same primary choice, so
            // the fallback of 0 is not reached here.
            const std::optional<double> price = _halfBasePrice(candidate, m_primaryChoice);
            // The callback holds a copy of the candidate, because the list it comes from ends with
            // this method.
            rows.option(QStringLiteral("candidate"), QStringLiteral("half:") + candidate.id,
                candidate.name, money(m_context.currency, price.value_or(0.0)),
                m_secondHalf && m_secondHalf->id == candidate.id,
                [this, candidate] { changeAndRecompute([&] { m_secondHalf = candidate; }); });
        }
    }
    if (m_secondHalf) {
        SheetRow summary;
        summary.kind = QStringLiteral("summary");
        summary.key = QStringLiteral("half:summary");
        summary.title = tr("1/2 %1 + 1/2 %2").arg(m_product.name, m_secondHalf->name);
        summary.subtitle = rule;
        rows.add(std::move(summary));
    }
}

// Puts the limits into words, testing the special cases first. A minimum of 0 with a maximum of 3
// gives "Choose up to 3"; a required group from 2 to 4 gives "* Required - Choose 2 to 4"; 0
// without a maximum gives "Optional". The required mark needs a minimum above 0 as well.
QString CustomizationSheetState::_groupRule(const Group &group)
{
    QString choose;
    if (group.choice && group.minimum == 1 && group.maximum == 1)
        choose = tr("Choose one option");
    else if (group.minimum < 1 && !group.maximum)
        choose = tr("Optional");
    else if (!group.maximum)
        choose = tr("Choose at least %1").arg(group.minimum);
    else if (group.minimum < 1)
        choose = tr("Choose up to %1").arg(*group.maximum);
    else
        choose = tr("Choose %1 to %2").arg(group.minimum).arg(*group.maximum);
    return group.required && group.minimum > 0 ? tr("* Required - %1").arg(choose) : choose;
}

void CustomizationSheetState::_modifierGroupRows(SheetRowBuilder &rows)
{
    for (const Group &group : modifierGroupsOf()) {
        if (group.options.empty())
            continue;
        const QString prefix = group.prefix();
        QStringList chosenNames;
        for (const QString &entry : std::as_const(m_extras)) {
            // Cuts the option name out of the stored entry: "modifier_Dips:Garlic" yields
            // "Garlic".
            if (entry.startsWith(prefix))
                chosenNames.append(entry.mid(entry.lastIndexOf(QLatin1Char(':')) + 1));
        }
        const QString sectionKey = QStringLiteral("group:") + group.name;
        // Shared by the clear action and the radio rows. It captures the prefix by value and
        // removes this group's entries only, leaving picks from other groups alone.
        auto removeGroup = [this, prefix] {
            m_extras.removeIf([&](const QString &entry) { return entry.startsWith(prefix); });
        };
        rows.header(
            sectionKey, group.name, false, !chosenNames.isEmpty(),
            [this, removeGroup] { changeAndRecompute(removeGroup); }, _groupRule(group));
        rows.rows.last().required = group.required;
        // With a maximum of 2 and two picks the group is full: unticked rows are disabled, while
        // ticked ones stay enabled so that a pick can be taken back and exchanged.
        const bool full = group.maximum && chosenNames.size() >= *group.maximum;
        for (const Json &entry : group.options) {
            const QString name = nameOf(entry);
            const QString optionText = prefix + name;
            const QString label = priceLabel(at(entry, "convert_price"), nullptr, true);
            if (group.several) {
                const bool ticked = m_extras.contains(optionText);
                rows.option(
                    QStringLiteral("check"), sectionKey + QLatin1Char(':') + name, name, label,
                    ticked,
                    [this, optionText, ticked, maximum = group.maximum, prefix] {
                        changeAndRecompute([&] {
                            if (ticked) {
                                m_extras.removeAll(optionText);
                                return;
                            }
                            // The limit is tested again against the current picks at the moment of
                            // the tap, so the callback keeps to the maximum without relying on the
                            // row being disabled.
                            const qint64 count = std::count_if(m_extras.begin(), m_extras.end(),
                                [&](const QString &e) { return e.startsWith(prefix); });
                            if (!maximum || count < *maximum)
                                m_extras.append(optionText);
                        });
                    },
                    ticked || !full);
            } else {
                const bool selected = !chosenNames.isEmpty() && chosenNames.first() == name;
                rows.option(QStringLiteral("radio"), sectionKey + QLatin1Char(':') + name, name,
                    label, selected, [this, optionText, removeGroup, selected] {
                        // Tapping the chosen radio row changes nothing. The pick is removed by the
                        // section's clear action or by choosing another option.
                        if (selected)
                            return;
                        // The old pick goes before the new one is added, which keeps at most one
                        // entry for the group in m_extras.
                        changeAndRecompute([&] {
                            removeGroup();
                            m_extras.append(optionText);
                        });
                    });
            }
        }
    }
}

// Shows the extras that belong to no modifier group. They share m_extras with the group picks but
// are stored under their bare name, without a prefix.
void CustomizationSheetState::_looseExtraRows(SheetRowBuilder &rows)
{
    QList<Json> loose;
    const Json &productExtras = m_product.extras.get();
    if (productExtras.is_array()) {
        for (const Json &extra : productExtras) {
            if (extra.is_object() && at(extra, "modifier_group_id").is_null())
                loose.append(extra);
        }
    }
    if (loose.isEmpty())
        return;
    rows.header(QStringLiteral("extras"), tr("Modifiers"), false, !m_extras.isEmpty(),
        [this] { changeAndRecompute([&] { m_extras.clear(); }); });
    for (const Json &extra : std::as_const(loose)) {
        const QString name = nameOf(extra);
        const bool ticked = m_extras.contains(name);
        rows.option(QStringLiteral("check"), QStringLiteral("extra:") + name, name,
            priceLabel(at(extra, "convert_price"), &at(extra, "online_price"), true), ticked,
            [this, name, ticked] {
                changeAndRecompute([&] {
                    if (ticked)
                        m_extras.removeAll(name);
                    else
                        m_extras.append(name);
                });
            });
    }
}

// A picked add-on is stored as its whole JSON object, which later goes into the customisation map
// unchanged. Whether it is ticked is decided by its name alone.
void CustomizationSheetState::_addonRows(SheetRowBuilder &rows)
{
    const Json &productAddons = m_product.addons.get();
    if (!productAddons.is_array() || productAddons.empty())
        return;
    rows.header(QStringLiteral("addons"), tr("Add-ons"), false, !m_addons.empty(),
        [this] { changeAndRecompute([&] { m_addons = Json::array(); }); });
    int index = 0;
    for (const Json &addon : productAddons) {
        const QString name = textAt(addon, "addon_item_name");
        QString title = name;
        const Json &variations = at(addon, "variation_names");
        if (variations.is_array() && !variations.empty()) {
            QStringList names;
            for (const Json &variation : variations)
                names.append(textAt(variation, "name"));
            title = tr("%1 - %2").arg(name, names.join(QStringLiteral(", ")));
        }
        const Json &total = at(addon, "total_convert_price");
        // The total price is preferred, and the add-on's own price is used only when there is no
        // total.
        const Json price = total.is_null() ? at(addon, "addon_item_convert_price") : total;
        const bool ticked = std::any_of(m_addons.begin(), m_addons.end(),
            [&](const Json &chosen) { return textAt(chosen, "addon_item_name") == name; });
        // The running number keeps row keys apart when two add-ons share a name, as in
        // "addon:0:Dip" and "addon:1:Dip". The name is joined on after arg, so a percent sign in
        // it is not taken for a placeholder.
        rows.option(QStringLiteral("check"), QStringLiteral("addon:%1:").arg(index++) + name, title,
            priceLabel(price, nullptr, true), ticked, [this, addon, name, ticked] {
                changeAndRecompute([&] {
                    if (!ticked) {
                        m_addons.push_back(addon);
                        return;
                    }
                    // Unticking keeps all entries with a different name, so every stored add-on of
                    // this name goes at once.
                    Json kept = Json::array();
                    for (const Json &chosen : m_addons) {
                        if (textAt(chosen, "addon_item_name") != name)
                            kept.push_back(chosen);
                    }
                    m_addons = std::move(kept);
                });
            });
    }
}

// Rows without an action have an empty callback and are ignored, as are numbers out of range,
// disabled rows and taps made while the stock check is running.
void CustomizationSheetState::tap(int row)
{
    if (row < 0 || std::size_t(row) >= m_taps.size() || !m_taps[row] || m_busy)
        return;
    if (!m_rows.rows().at(row).enabled)
        return;
    // The callback is copied before it runs because it ends in rebuild, which replaces m_taps.
    // Running it in place would destroy it during its own call.
    const auto action = m_taps[row];
    action();
}

void CustomizationSheetState::clear(int row)
{
    if (row < 0 || std::size_t(row) >= m_clears.size() || !m_clears[row] || m_busy)
        return;
    if (!m_rows.rows().at(row).clearable)
        return;
    // Copied for the same reason as in tap: the action leads to rebuild, which replaces m_clears.
    const auto action = m_clears[row];
    action();
}

void CustomizationSheetState::setHalfHalfMode(bool on)
{
    if (m_busy)
        return;
    changeAndRecompute([&] {
        m_halfHalfMode = on;
        // updateTotalPrice pairs prices whenever m_secondHalf is set, without looking at the mode,
        // so leaving the mode has to drop the partner too.
        if (!on)
            m_secondHalf.reset();
    });
}

// Collects all the gaps, not just the first, so that one notice can name them together. An empty
// list is the condition for going on to the cart.
QStringList CustomizationSheetState::missingChoices() const
{
    QStringList missing;
    if (offersBoxWeight(m_product) && selectedText(m_selections, "box_weight").isEmpty())
        missing.append(tr("Box Weight"));
    for (const auto &[key, options] : variationsOf(m_product).items()) {
        if (!options.is_array() || options.empty())
            continue;
        const QString type = _getVariationType(options);
        // Only primary attributes other than crust must have a value. The rest may be left empty
        // without stopping the order.
        if (!_isPrimaryAttribute(type) || isCrustType(type))
            continue;
        if (selectedText(m_selections, key).isEmpty())
            missing.append(type);
    }
    const Json &list = m_product.modifierGroups.get();
    if (list.is_array()) {
        for (const Json &group : list) {
            if (!group.is_object())
                continue;
            const QString name
                = at(group, "name").is_null() ? QStringLiteral("Modifiers") : textAt(group, "name");
            // Strict groups are the active, required groups of a product priced by choice. They
            // take their minimum from PriceByChoice, while other groups take min_selections, or 0
            // when there is none.
            const bool strict = m_choicePriced && PriceByChoice::isActive(group)
                && PriceByChoice::isGroupRequired(group);
            const Json &options = at(group, "modifiers");
            if (strict) {
                const bool anyActive = options.is_array()
                    && std::any_of(options.begin(), options.end(),
                        [](const Json &option) { return PriceByChoice::isActive(option); });
                if (!anyActive)
                    continue;
            }
            const qint64 minimum = strict ? PriceByChoice::effectiveMinSelections(group)
                                          : whole(at(group, "min_selections")).value_or(0);
            qint64 chosen = 0;
            if (options.is_array()) {
                for (const Json &option : options) {
                    const QString optionName = nameOf(option);
                    // A pick counts under its bare name, as a loose extra, or under its group
                    // prefix. An option found in both forms still counts once.
                    if (m_extras.contains(optionName)
                        || m_extras.contains(
                            QStringLiteral("modifier_") + name + QLatin1Char(':') + optionName))
                        ++chosen;
                }
            }
            // With a minimum of 2 and one pick from Dips the entry reads "at least 2 from Dips". A
            // group with a minimum of 0 is never reported.
            if (chosen < minimum) {
                missing.append(minimum == 1
                        ? tr("at least 1 %1").arg(name)
                        : tr("at least %1 from %2").arg(QString::number(minimum), name));
            }
        }
    }
    if (m_halfHalfMode && !m_secondHalf)
        missing.append(tr("the pizza for the other half"));
    return missing;
}

QString CustomizationSheetState::_normalizeAttributeName(const QString &type)
{
    return customisation_attributes::keyOf(type);
}

// Turns the picks into the map that goes to the cart and also serves the search for a variation
// id. Parts without a pick are left out, but the total price is always written.
CustomizationSheetState::Json CustomizationSheetState::buildCustomizationMap() const
{
    Json map = Json::object();
    const QString box = selectedText(m_selections, "box_weight");
    if (!box.isEmpty()) {
        map["boxWeight"] = core::json::toJson(box);
        for (const Json &entry : variantWeightsOf(m_product)) {
            if (textAt(entry, "variation_name") == box) {
                map["boxWeightVariationId"] = at(entry, "variation_id");
                map["boxWeightDisplay"] = at(entry, "weight_display");
                break;
            }
        }
    }
    // The line's variation is its primary choice's: the size, else the weight (a weight
    // attribute, else the box weight); without either, the last single choice that names one.
    std::optional<Json> sizeId;
    std::optional<Json> weightId;
    std::optional<Json> lastId;
    for (const auto &[key, options] : variationsOf(m_product).items()) {
        if (!options.is_array() || options.empty())
            continue;
        const QString type = _getVariationType(options);
        // The attribute's type, not its key in the product data, names the entry in the map.
        // _getVariantIdFromCustomizations depends on this when it looks up the size and the
        // weight.
        const std::string name = core::json::toUtf8(_normalizeAttributeName(type));
        const Json &chosen = at(m_selections, key);
        if (chosen.is_string() && !textOf(chosen).isEmpty()) {
            map[name] = chosen;
            if (const Json *option = optionNamed(options, textOf(chosen))) {
                const Json *id = core::json::find(*option, "id");
                if (!id)
                    id = core::json::find(*option, "item_variation_id");
                if (id) {
                    // The last option with an id wins here, whereas for sizes the first id is
                    // kept. A weight attribute overwrites the id of an earlier one.
                    lastId = *id;
                    if (type.toLower().contains(QLatin1String("size")) && !sizeId)
                        sizeId = *id;
                    else if (type.toLower().contains(QLatin1String("weight")))
                        weightId = *id;
                }
            }
        } else if (chosen.is_array() && !chosen.empty()) {
            map[name] = chosen;
        }
    }
    // The box weight's id stands in only when no weight attribute gave one. It may be stored as
    // null, so that is tested before it is used.
    if (!weightId) {
        if (const Json *box = core::json::find(map, "boxWeightVariationId"); box && !box->is_null())
            weightId = *box;
    }
    // With a size id of 12 and a weight id of 30 the line gets 12. If only a crust with id 7 was
    // chosen it gets 7, and with no id at all the entry is left out.
    if (const std::optional<Json> &primary = sizeId ? sizeId : weightId ? weightId : lastId)
        map["variation_id"] = *primary;
    if (!m_extras.isEmpty())
        map["extras"] = core::json::toJson(m_extras);
    if (!m_addons.empty())
        map["addons"] = m_addons;
    if (m_choicePriced)
        map["price_by_choice"] = true;
    // The pair is written twice: as a text naming both halves, and as an object with the partner's
    // id and name.
    if (m_secondHalf) {
        map["halfAndHalf"] = core::json::toJson(QStringLiteral("1/2 ") + m_product.name
            + QStringLiteral(" + 1/2 ") + m_secondHalf->name);
        map["halfHalf"] = Json::object({{"product_id", core::json::toJson(m_secondHalf->id)},
            {"name", core::json::toJson(m_secondHalf->name)}});
    }
    map["totalPrice"] = core::json::toJson(twoDecimals(m_totalPrice));
    return map;
}

// Searches in three steps, size, then weight, then any text in the map that equals an option's
// name. The first id that reads as a whole number is returned; one that does not is passed over
// and the search goes on.
std::optional<qint64> CustomizationSheetState::_getVariantIdFromCustomizations(
    const Json &map) const
{
    const Json &variations = variationsOf(m_product);
    const Json &size = at(map, "size");
    if (size.is_string()) {
        for (const auto &[key, options] : variations.items()) {
            if (!_getVariationType(options).toLower().contains(QLatin1String("size")))
                continue;
            for (const Json &option : options) {
                if (nameOf(option) != textOf(size))
                    continue;
                const Json *id = core::json::find(option, "id");
                if (!id)
                    id = core::json::find(option, "item_variation_id");
                if (id) {
                    if (const auto read = whole(*id))
                        return read;
                }
            }
        }
    }
    // The weight is the other primary choice: its option's id before any other choice's.
    for (const auto &[key, options] : variations.items()) {
        const QString type = _getVariationType(options);
        if (!type.toLower().contains(QLatin1String("weight")))
            continue;
        const Json &chosen = at(map, core::json::toUtf8(_normalizeAttributeName(type)));
        if (!chosen.is_string())
            continue;
        // The map holds only the chosen name, so the option is looked up again to reach its id.
        if (const Json *option = optionNamed(options, textOf(chosen))) {
            const Json *id = core::json::find(*option, "id");
            if (!id)
                id = core::json::find(*option, "item_variation_id");
            if (id) {
                if (const auto read = whole(*id))
                    return read;
            }
        }
    }
    for (const auto &[mapKey, value] : map.items()) {
        if (!value.is_string() || textOf(value).isEmpty())
            continue;
        for (const auto &[key, options] : variations.items()) {
            if (!options.is_array())
                continue;
            for (const Json &option : options) {
                if (nameOf(option) != textOf(value))
                    continue;
                if (const Json *id = core::json::find(option, "id")) {
                    if (const auto read = whole(*id))
                        return read;
                }
            }
        }
    }
    // Without a match the stock request carries no variation id, only the product's.
    return std::nullopt;
}

void CustomizationSheetState::addToCart()
{
    // Finished tasks are removed before a new one is stored, so pressing the button repeatedly
    // does not make the list grow.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                      [](const QCoro::Task<> &task) { return task.isReady(); }),
        m_tasks.end());
    m_tasks.push_back(_addToCart());
}

QCoro::Task<> CustomizationSheetState::_addToCart()
{
    // A second press while the stock check is running ends here, so it does not start another
    // check.
    if (m_busy)
        co_return;
    const QStringList missing = missingChoices();
    if (!missing.isEmpty()) {
        // The gaps are joined into one sentence, for example "Please select Box Weight, at least 2
        // from Dips." The sheet stays open with its picks unchanged.
        platform::Notices::instance().showNotice(platform::Notices::Kind::Error, QString(),
            tr("Please select %1.").arg(missing.join(QStringLiteral(", "))));
        co_return;
    }
    co_await _checkCustomizedItemWithOffers(buildCustomizationMap());
}

// The last step of every path that adds from here. The finished signal makes showWith close the
// page, so it is sent after the cart has received the line.
void CustomizationSheetState::addNow(const Json &map)
{
    if (m_context.cart)
        m_context.cart->addWithCustomizations(m_product, map, twoDecimals(m_totalPrice));
    emit finished();
}

// Adds the line at once when the product's stock is not tracked. Otherwise it waits for the stock
// check and, if that did not add the line, shows the inventory view and may add it after the
// customer's answer. The map is taken by value because it must last across these waits.
QCoro::Task<> CustomizationSheetState::_checkCustomizedItemWithOffers(Json map)
{
    if (m_product.trackInventory == false) {
        addNow(map);
        co_return;
    }
    // This copy lives in the coroutine's frame, so the flag can still be read after the sheet
    // itself has been destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    // While this is set, taps, clears and the half-and-half switch are refused. The picks and the
    // total therefore still match the map if the check adds the line.
    m_busy = true;
    emit busyChanged();
    ItemStockChecks::Request request;
    request.productId = m_product.id;
    request.variationId = _getVariantIdFromCustomizations(map);
    // Captures the cart pointer and the id instead of this, so counting does not need the sheet.
    // Without a cart the count is 0.
    request.inCart = [cart = m_context.cart, id = m_product.id] {
        return cart ? cart->itemQuantity(id) : 0;
    };
    // The check may call this after the page has closed, so the flag is tested before addNow
    // touches the sheet.
    request.add = [this, alive, map] {
        if (*alive)
            addNow(map);
    };
    const ItemStockChecks::Outcome outcome
        = co_await ItemStockChecks::instance().check(std::move(request));
    // This test comes before any member is used, because the sheet may have been destroyed during
    // the wait.
    if (!*alive)
        co_return;
    m_busy = false;
    emit busyChanged();
    if (outcome.added)
        co_return;
    const Json &data = outcome.data;
    const int inCart = outcome.inCart;
    // Adding is offered only if some stock remains beyond what the cart already holds. The same
    // value is tested again with the answer, so "addAvailable" alone is not enough to add the
    // line.
    const bool allowed = InventoryErrorView::availableBeyond(data, inCart) > 0;
    const QVariant result = co_await InventoryErrorView::show(m_product.name, data, true, allowed);
    if (!*alive)
        co_return;
    if (allowed && result.toString() == QLatin1String("addAvailable"))
        addNow(map);
}

} // namespace corvanta

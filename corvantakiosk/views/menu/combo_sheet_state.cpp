/*
 * Holds the state of the sheet on which a diner fills the groups of a combo product. The
 * constructor copies the groups, and m_selected keeps the chosen option indexes of each one. A tap
 * on a row is translated through m_taps into a group and an option, _toggle applies the group's
 * limits, and rebuild makes all rows again and announces the change. Validity, price, button text
 * and result are computed from the selection on request, so they cannot fall out of step with it.
 */
#include "corvantakiosk/views/menu/combo_sheet_state.h"

#include "corvantakiosk/views/menu/sheet_values.h"

#include "core_package/json/text_form.h"

namespace corvanta {

using core::json::Json;
using namespace sheetvalues;

namespace {

// A display label that is missing, empty or not a string gives way to the item's name.
QString labelOf(const Json &option)
{
    const Json &label = at(option, "display_label");
    if (label.is_string() && !core::json::textOf(label).isEmpty())
        return core::json::textOf(label);
    return textAt(option, "item_name");
}

} // namespace

ComboSheetState::ComboSheetState(
    Product product, double basePrice, QString currency, QObject *parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_basePrice(basePrice)
    , m_currency(std::move(currency))
{
    // Reads the member, because the parameter has already been moved from.
    const Json &groups = m_product.comboGroups.get();
    if (groups.is_array()) {
        // An entry that is not an object becomes an empty one instead of being skipped, so group
        // indexes still match the product's list.
        for (const Json &group : groups)
            m_groups.push_back(group.is_object() ? group : Json::object());
    }
    // Each group needs its selection list before rebuild, which indexes m_selected by group.
    m_selected.resize(m_groups.size());
    rebuild();
}

qint64 ComboSheetState::_minSelect(const Json &group)
{
    const Json &value = at(group, "min_select");
    // A minimum that is null or not a whole number counts as one, and the maximum is treated
    // alike, so a group without limits asks for exactly one option.
    return value.is_null() ? 1 : whole(value).value_or(1);
}

qint64 ComboSheetState::_maxSelect(const Json &group)
{
    const Json &value = at(group, "max_select");
    return value.is_null() ? 1 : whole(value).value_or(1);
}

double ComboSheetState::_toDouble(const Json &value, double fallback)
{
    return number(value).value_or(fallback);
}

Json ComboSheetState::_options(const Json &group)
{
    const Json &options = at(group, "options");
    return options.is_array() ? options : Json::array();
}

bool ComboSheetState::_groupValid(int group) const
{
    const qint64 count = m_selected.at(group).size();
    // Both limits are inclusive; with a minimum of 0 an untouched group is already valid.
    return _minSelect(m_groups.at(group)) <= count && count <= _maxSelect(m_groups.at(group));
}

bool ComboSheetState::allValid() const
{
    for (std::size_t i = 0; i < m_selected.size(); ++i) {
        if (!_groupValid(int(i)))
            return false;
    }
    return true;
}

double ComboSheetState::unitPrice() const
{
    double total = m_basePrice;
    for (std::size_t g = 0; g < m_selected.size(); ++g) {
        // A copy of the options that lives through the inner loop, which holds references into it.
        const Json options = _options(m_groups.at(g));
        for (int index : m_selected[g]) {
            const Json &option = options.at(index);
            // The extra price is charged per piece: a base of 200 and an option with extra price
            // 20 and quantity 2 give 240. An unreadable price adds nothing, and an unreadable
            // quantity counts as one.
            total += _toDouble(at(option, "extra_price"), 0) * _toDouble(at(option, "quantity"), 1);
        }
    }
    return total;
}

QString ComboSheetState::buttonText() const
{
    if (!allValid())
        return tr("Complete Your Selection");
    return tr("Add to Cart  •  ") + money(m_currency, unitPrice());
}

void ComboSheetState::_toggle(int group, int option)
{
    if (group < 0 || std::size_t(group) >= m_selected.size())
        return;
    const qint64 maximum = _maxSelect(m_groups.at(group));
    QList<int> &set = m_selected[group];
    // The order of the cases matters. A chosen option is always released first, even if the group
    // then falls below its minimum. With a maximum of 1, a new choice replaces the old one, so [0]
    // becomes [2]. With a maximum of 2 and [0, 2] chosen, a tap on 3 is ignored until one is
    // released.
    if (set.contains(option))
        set.removeAll(option);
    else if (maximum == 1)
        set = {option};
    else if (set.size() >= maximum)
        return;
    else
        set.append(option);
    rebuild();
}

void ComboSheetState::tap(int row)
{
    // Header rows carry -1 as their group and ignore taps.
    if (row < 0 || std::size_t(row) >= m_taps.size() || m_taps[row].first < 0)
        return;
    _toggle(m_taps[row].first, m_taps[row].second);
}

Json ComboSheetState::result() const
{
    Json list = Json::array();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Json &group = m_groups.at(g);
        const Json options = _options(group);
        Json selections = Json::array();
        // Selections come out in the order they were tapped, not in the order of the options.
        for (int index : m_selected[g]) {
            const Json &option = options.at(index);
            selections.push_back(Json::object({{"item_id", at(option, "item_id")},
                {"item_name", core::json::toJson(labelOf(option))},
                {"variation_id", at(option, "variation_id")},
                {"variation_name", at(option, "variation_name")},
                {"quantity", _toDouble(at(option, "quantity"), 1)},
                {"extra_price", _toDouble(at(option, "extra_price"), 0)}}));
        }
        // A group with nothing chosen is still listed, with an empty selections array.
        list.push_back(Json::object({{"group_id", at(group, "id")},
            {"group_name", at(group, "name")}, {"selections", std::move(selections)}}));
    }
    return list;
}

void ComboSheetState::confirm()
{
    // Checked here too, so an incomplete selection is never announced, whatever the caller's
    // button allows.
    if (!allValid())
        return;
    emit confirmed();
    emit finished();
}

void ComboSheetState::rebuild()
{
    QList<SheetRow> rows;
    // m_taps must get exactly one entry per row, in the same order, because tap uses the row
    // number as its index.
    m_taps.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Json &group = m_groups.at(g);
        const qint64 minimum = _minSelect(group);
        const qint64 maximum = _maxSelect(group);
        SheetRow header;
        header.kind = QStringLiteral("header");
        header.key = QStringLiteral("group:%1").arg(g);
        header.title = textAt(group, "name");
        // Only marks the header; whether the group is satisfied is decided by its minimum and
        // maximum.
        const Json &required = at(group, "is_required");
        header.required = required.is_boolean() && required.get<bool>();
        // Limits of 1 and 1 read "Select 1"; limits of 1 and 3 with two chosen read "Select 1–3
        // (2 selected)".
        header.ruleText = minimum == maximum
            ? tr("Select %1").arg(minimum)
            : tr("Select %1–%2  (%3 selected)").arg(minimum).arg(maximum).arg(m_selected[g].size());
        header.section = int(g);
        rows.append(header);
        m_taps.emplace_back(-1, -1);
        const Json options = _options(group);
        for (std::size_t o = 0; o < options.size(); ++o) {
            const Json &option = options.at(o);
            SheetRow row;
            row.kind = QStringLiteral("check");
            // Keys are built from positions, so a row keeps its key through every rebuild.
            row.key = QStringLiteral("group:%1:%2").arg(g).arg(o);
            row.title = labelOf(option);
            const Json &variation = at(option, "variation_name");
            row.subtitle = variation.is_string() ? core::json::textOf(variation) : QString();
            const double extra = _toDouble(at(option, "extra_price"), 0);
            // An option without a positive extra price shows no price label.
            row.priceLabel
                = extra > 0 ? QStringLiteral("+") + core::json::twoDecimals(extra) : QString();
            row.selected = m_selected[g].contains(int(o));
            row.section = int(g);
            rows.append(row);
            m_taps.emplace_back(int(g), int(o));
        }
    }
    // The rows are replaced before changed is sent, so a listener that reads them finds the new
    // ones.
    m_rows.setRows(std::move(rows));
    emit changed();
}

} // namespace corvanta

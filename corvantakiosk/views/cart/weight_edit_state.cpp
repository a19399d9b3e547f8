/*
 * Turns one weighed cart line into the figures and texts of its edit dialog. Picking a row looks
 * the line up in the registered cart and loads it, which fixes the units, the price per storage
 * unit and the field's first text. After that only the weight moves: typed text replaces it, and
 * the storage weight, total and texts are worked out from it on each read. One signal announces a
 * newly read line, the other a changed weight.
 */
#include "corvantakiosk/views/cart/weight_edit_state.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/unit_converter.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "platform/registry/service_registry.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <cmath>

namespace corvanta {

namespace {

QString dropTrailingZeros(QString text)
{
    // Without a point the zeros carry value, so "100" stays as it is, while "12.50" becomes "12.5"
    // and "12.00" becomes "12".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString customisationText(const core::json::Json &map, const char *key, const QString &fallback)
{
    if (!map.is_object())
        return fallback;
    const auto found = map.find(key);
    if (found == map.end() || found->is_null())
        return fallback;
    return core::json::textForm(*found);
}

} // namespace

WeightEditState::WeightEditState(QObject *parent)
    : QObject(parent)
{ }

void WeightEditState::setRow(int row)
{
    // The row starts at -1, so a first call with row 0 still loads its line.
    if (row == m_row)
        return;
    m_row = row;
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    // With no cart or a row outside it, the fields keep what they held and only the new row is
    // announced.
    if (cart && row >= 0 && row < cart->items().size())
        load(cart->items().at(row));
    else
        emit loaded();
}

void WeightEditState::load(const CartItem &line)
{
    const core::json::Json &map = line.customizations;
    double stored = 0.0;
    if (map.is_object() && map.contains("weight")) {
        const core::json::Json &weight = map["weight"];
        // The weight may be stored as a number or as text; text that does not parse counts as 0.
        stored = weight.is_number()
            ? weight.get<double>()
            : core::json::parseDecimal(core::json::textForm(weight)).value_or(0.0);
    }
    m_name = line.name;
    m_unitTypeName = customisationText(map, "unitType", QStringLiteral("Weight"));
    m_unit = customisationText(map, "unit", QStringLiteral("kg"));
    m_displayUnit = UnitConverter::getDisplayUnit(m_unitTypeName, m_unit);
    m_storageUnit = UnitConverter::getStorageUnit(m_unitTypeName, m_unit);
    m_currentWeight = UnitConverter::convertStorageToDisplay(m_unitTypeName, m_unit, stored);

    const double price = line.weightedPrice
        ? *line.weightedPrice
        : core::json::parseDecimal(line.flatPrice).value_or(0.0);
    // The line's price covers its whole weight: 100 for 0.5 stored gives 200 per unit. A stored
    // weight of 0 cannot divide, so the price itself is taken as the unit price.
    m_pricePerStorageUnit = stored > 0 ? price / stored : price;
    m_initialText = fieldText(m_currentWeight);
    emit loaded();
    emit changed();
}

void WeightEditState::setText(const QString &text)
{
    const std::optional<double> weight = core::json::parseDecimal(text);
    // Negative and non-finite numbers also become 0, which keeps them out of the total.
    const double next = weight && std::isfinite(*weight) && *weight >= 0 ? *weight : 0.0;
    if (next == m_currentWeight)
        return;
    m_currentWeight = next;
    emit changed();
}

double WeightEditState::storageWeight() const
{
    return UnitConverter::convertDisplayToStorage(m_unitTypeName, m_unit, m_currentWeight);
}

double WeightEditState::totalPrice() const
{
    return storageWeight() * m_pricePerStorageUnit;
}

QString WeightEditState::priceLabel() const
{
    return tr("Price per ") + m_storageUnit;
}

QString WeightEditState::priceText() const
{
    return AppConfig::currencySymbol() + formatSmartAmount(m_pricePerStorageUnit);
}

QString WeightEditState::weightText() const
{
    return formatSmartAmount(m_currentWeight) + QLatin1Char(' ') + m_displayUnit;
}

QString WeightEditState::totalText() const
{
    return AppConfig::currencySymbol() + formatSmartAmount(totalPrice());
}

QString WeightEditState::formatSmartAmount(double value)
{
    // The bound keeps the cast within the range of qint64; larger values go through the
    // two-decimal path.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return dropTrailingZeros(core::json::fixedText(value, 2));
}

QString WeightEditState::fieldText(double weight)
{
    // So 1234.5 gets no decimals, 150.25 gets one, and 99.5 is written "99.50" and then trimmed to
    // "99.5".
    const int digits = weight >= 1000 ? 0 : weight >= 100 ? 1 : 2;
    return dropTrailingZeros(core::json::fixedText(weight, digits));
}

} // namespace corvanta

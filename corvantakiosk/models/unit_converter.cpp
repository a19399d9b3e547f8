/*
 * Decides from a product's unit-type name and unit whether it is sold by kilogram or litre, and
 * derives unit names and converted amounts from that. The two unit tests drive everything else:
 * where either holds, storage and display differ by a factor of 1,000, otherwise amounts pass
 * unchanged. The functions keep no state apart from a constant name table.
 */
#include "corvantakiosk/models/unit_converter.h"

#include <array>
#include <utility>

// Either text is enough: the unit must be exactly "kg", while the type name need only contain it,
// as in "Weight (kg)".
bool UnitConverter::isKilogramUnit(const QString &unitTypeName, const QString &unit)
{
    return unit.toLower() == QLatin1String("kg")
        || unitTypeName.toLower().contains(QLatin1String("kg"));
}

// The unit is compared whole, because a search for "l" would also match "ml" and "lb".
bool UnitConverter::isLiterUnit(const QString &unitTypeName, const QString &unit)
{
    return unit.toLower() == QLatin1String("l")
        || unitTypeName.toLower().contains(QLatin1String("lt"));
}

QString UnitConverter::getStorageUnit(const QString &unitTypeName, const QString &unit)
{
    if (isKilogramUnit(unitTypeName, unit))
        return _getFullUnitName(QStringLiteral("kg"));
    if (isLiterUnit(unitTypeName, unit))
        return _getFullUnitName(QStringLiteral("l"));
    return _getFullUnitName(unit);
}

QString UnitConverter::getDisplayUnit(const QString &unitTypeName, const QString &unit)
{
    if (isKilogramUnit(unitTypeName, unit))
        return _getFullUnitName(QStringLiteral("g"));
    if (isLiterUnit(unitTypeName, unit))
        return _getFullUnitName(QStringLiteral("ml"));
    // Reached only for units that are neither kilograms nor litres, so "pc" becomes "pieces".
    if (!unit.isEmpty())
        return _getFullUnitName(unit);
    return unitTypeName.toLower().contains(QLatin1String("liter")) ? QStringLiteral("milliliters")
                                                                   : QStringLiteral("unit");
}

double UnitConverter::convertStorageToDisplay(
    const QString &unitTypeName, const QString &unit, double value)
{
    // 1.5 stored kilograms are shown as 1500 grams; convertDisplayToStorage turns 1500 back into
    // 1.5.
    return isThousandfold(unitTypeName, unit) ? value * 1000.0 : value;
}

double UnitConverter::convertDisplayToStorage(
    const QString &unitTypeName, const QString &unit, double value)
{
    return isThousandfold(unitTypeName, unit) ? value / 1000.0 : value;
}

bool UnitConverter::isThousandfold(const QString &unitTypeName, const QString &unit)
{
    return isKilogramUnit(unitTypeName, unit) || isLiterUnit(unitTypeName, unit);
}

QString UnitConverter::_getFullUnitName(const QString &unit)
{
    static const std::array<std::pair<QLatin1String, QLatin1String>, 13> names = {{
        {QLatin1String("g"), QLatin1String("grams")},
        {QLatin1String("kg"), QLatin1String("kilograms")},
        {QLatin1String("mg"), QLatin1String("milligrams")},
        {QLatin1String("lb"), QLatin1String("pounds")},
        {QLatin1String("oz"), QLatin1String("ounces")},
        {QLatin1String("ml"), QLatin1String("milliliters")},
        {QLatin1String("l"), QLatin1String("liters")},
        {QLatin1String("gal"), QLatin1String("gallons")},
        {QLatin1String("m"), QLatin1String("meters")},
        {QLatin1String("cm"), QLatin1String("centimeters")},
        {QLatin1String("in"), QLatin1String("inches")},
        {QLatin1String("ft"), QLatin1String("feet")},
        {QLatin1String("pc"), QLatin1String("pieces")},
    }};
    // Lowercased only for the lookup, so "KG" finds "kilograms" while an unknown "Box" is returned
    // with its capital.
    const QString lower = unit.toLower();
    for (const auto &[shortName, fullName] : names) {
        if (lower == shortName)
            return fullName;
    }
    return unit;
}

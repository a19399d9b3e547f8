#pragma once

#include <QString>

// Weighed and measured products are kept in the cart in kilograms or litres; customers think
// in grams or millilitres. Every function takes the line's unit-type name ("Weight", "Volume
// (lt)") and its unit ("kg", "l", "g", ...; any case) and converts between the two by 1,000.
class UnitConverter
{
public:
    static bool isKilogramUnit(const QString &unitTypeName, const QString &unit);
    static bool isLiterUnit(const QString &unitTypeName, const QString &unit);
    static QString getStorageUnit(const QString &unitTypeName, const QString &unit);
    static QString getDisplayUnit(const QString &unitTypeName, const QString &unit);
    static double convertStorageToDisplay(
        const QString &unitTypeName, const QString &unit, double value);
    static double convertDisplayToStorage(
        const QString &unitTypeName, const QString &unit, double value);

    // The unit's full name ("grams" for "g"); a unit not in the table as it was written.
    static QString _getFullUnitName(const QString &unit);

private:
    static bool isThousandfold(const QString &unitTypeName, const QString &unit);
};

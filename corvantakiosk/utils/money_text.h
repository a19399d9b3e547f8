#pragma once

#include <QString>

namespace corvanta {

// Money as every customer screen writes it: the currency symbol directly followed by the amount
// with exactly two decimals, a point and no digit grouping (₹125.50). A surcharge carries a
// leading "+" (+₹30.00), a deduction a leading "- " (- ₹40.00).
struct MoneyText
{
    // With the app settings' currency symbol.
    static QString amount(double value);
    static QString surcharge(double value);
    static QString deduction(double value);

    static QString amount(double value, const QString &currency);
    static QString surcharge(double value, const QString &currency);
    static QString deduction(double value, const QString &currency);
};

} // namespace corvanta

#pragma once

#include <QString>

namespace corvanta {

// Money as every customer screen writes it: the currency symbol (the app settings' one, given by
// the caller) directly followed by the amount
// with exactly two decimals, a point and no digit grouping (₹125.50). A surcharge carries a
// leading "+" (+₹30.00), a deduction a leading "- " (- ₹40.00).
struct MoneyText
{
    static QString amount(double value, const QString &currency);
    static QString surcharge(double value, const QString &currency);
    static QString deduction(double value, const QString &currency);
};

} // namespace corvanta

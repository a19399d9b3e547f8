#pragma once

#include <QString>
#include <QStringView>

namespace core::json {

// Every sort by name orders texts by their UTF-16 code units, case-sensitive: "Apple" before
// "apple", and a character outside the basic plane (a surrogate pair, 0xD800-0xDFFF) before
// U+E000-U+FFFF. Returns <0, 0 or >0.
int compareCodeUnits(QStringView a, QStringView b);

inline bool codeUnitLess(QStringView a, QStringView b)
{
    return compareCodeUnits(a, b) < 0;
}

// Comparator for std::sort and ordered containers.
struct CodeUnitLess
{
    bool operator()(QStringView a, QStringView b) const { return codeUnitLess(a, b); }
};

} // namespace core::json

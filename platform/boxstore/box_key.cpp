#include "platform/boxstore/box_key.h"

#include <algorithm>

namespace platform {

QString boxKeyText(const BoxKey &key)
{
    if (const auto *number = std::get_if<qint64>(&key))
        return QString::number(*number);
    return std::get<QString>(key);
}

bool boxKeyLess(const BoxKey &a, const BoxKey &b)
{
    if (a.index() != b.index())
        return a.index() < b.index();
    if (const auto *number = std::get_if<qint64>(&a))
        return *number < std::get<qint64>(b);
    const QString &left = std::get<QString>(a);
    const QString &right = std::get<QString>(b);
    // QString's own comparison is by code unit already; spelled out so the rule is visible.
    return std::lexicographical_compare(
        left.utf16(), left.utf16() + left.size(), right.utf16(), right.utf16() + right.size());
}

} // namespace platform

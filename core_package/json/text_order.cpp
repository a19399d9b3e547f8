#include "core_package/json/text_order.h"

#include <algorithm>

namespace core::json {

int compareCodeUnits(QStringView a, QStringView b)
{
    const auto *pa = a.utf16();
    const auto *pb = b.utf16();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace core::json

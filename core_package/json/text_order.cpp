#include "core_package/json/text_order.h"

namespace core::json {

int compareCodeUnits(QStringView a, QStringView b)
{
    // Qt's case-sensitive comparison compares UTF-16 code units, many at a time.
    return a.compare(b, Qt::CaseSensitive);
}

} // namespace core::json

#pragma once

#include <QList>
#include <QString>

namespace corvanta {

// One row of a staff information page: a label and the text shown for it.
struct InfoRow
{
    QString label;
    QString value;
    friend bool operator==(const InfoRow &, const InfoRow &) = default;
};

using InfoRows = QList<InfoRow>;

} // namespace corvanta

#pragma once

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>

#include <optional>

// What the store-information manager needs of the local store: the POS settings it keeps for a
// branch. The local store implements it; the manager reaches it through a lookup that answers
// null while no local store is registered.
class BranchSettingsSource
{
public:
    virtual ~BranchSettingsSource() = default;
    // The POS-settings map saved for the branch; none when the store holds none.
    virtual QCoro::Task<std::optional<core::json::Json>> getBranchSettings(qint64 branchId) = 0;
};

#pragma once

#include "corvantakiosk/services/api_response.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace corvanta {

// The offers and stock calls of the cart. A fresh instance may be made for each call: it holds
// no state.
class OffersService
{
public:
    // Asks the back-office whether `quantity` of the item (and variation) can be added. The
    // reply goes through interpretAvailabilityReply; a call that gets no usable answer (no
    // connection, no answer before the deadline, a body that is not JSON) fails with
    // "Failed to check item availability: " and the error. Never raises.
    QCoro::Task<ApiResponse> checkItemAvailability(qint64 branchId, qint64 itemId, qint64 quantity,
        std::optional<qint64> variationId = std::nullopt);
};

} // namespace corvanta

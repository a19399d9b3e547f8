#pragma once

#include "corvantakiosk/services/api_response.h"

#include "core_package/json/json_value.h"

namespace corvanta {

// The back-office's answer to an item-availability check as an ApiResponse. An answered
// refusal for stock reasons (400 with "can_add" false) is a success carrying the refusal, so
// that the caller shows it; a "System error" refusal, any other status and a 200 whose "status"
// is not true are failures. A body that is not a map counts as an empty map.
ApiResponse interpretAvailabilityReply(int statusCode, const core::json::Json &body);

} // namespace corvanta

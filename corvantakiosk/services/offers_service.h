#pragma once

#include "corvantakiosk/services/api_response.h"

#include "core_package/models/cart_offer.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace corvanta {

// The offers and stock calls of the cart. A fresh instance may be made for each call: it holds
// no state. Every call posts JSON to the back-office with the API headers and "Authorization":
// "Bearer " + the auth token (exactly "Bearer " when there is none), through BackendHttp with
// its deadline.
//
// A cart item entry (one per cart line) is {"item_id", "quantity", "price", "total_price"} and
// "variation_id" when the line has one.
class OffersService
{
public:
    using Json = core::json::Json;

    // Posts {"items", "branch_id", "customer_id": 0} to "/cart/analyze". None, without a
    // request, for an empty list or an entry without "item_id", "quantity", "price" and
    // "total_price"; none for a status other than 200, a null body, a body that is not an
    // object or holds a value of the wrong kind, or no answer. Never raises.
    QCoro::Task<std::optional<CartAnalysisResponse>> analyzeCart(qint64 branchId, Json items);

    // Posts {"coupon_code" (trimmed), "items", "subtotal"} to "/cart/offers/validate-coupon".
    // Refused without a request: a blank code ("Coupon code cannot be empty"), no items ("No
    // items in cart to apply coupon"), a subtotal not above 0 ("Invalid cart total for coupon
    // validation"). Status 200: success is the reply's "status" (true when missing); any other
    // status fails; the message and data are the reply's. A body of the wrong form fails with
    // "Invalid response format", no answer with "Failed to validate coupon: " and the error.
    // Never raises.
    QCoro::Task<ApiResponse> validateCoupon(QString code, Json items, double subtotal);

    // Asks the back-office whether `quantity` of the item (and variation) can be added. The
    // reply goes through interpretAvailabilityReply; a call that gets no usable answer (no
    // connection, no answer before the deadline, a body that is not JSON) fails with
    // "Failed to check item availability: " and the error. Never raises.
    QCoro::Task<ApiResponse> checkItemAvailability(qint64 branchId, qint64 itemId, qint64 quantity,
        std::optional<qint64> variationId = std::nullopt);
};

} // namespace corvanta

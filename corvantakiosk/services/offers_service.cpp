/*
 * Builds the cart's JSON requests and turns replies and errors into results, so that callers need
 * not catch anything. Cart analysis and the coupon check test their arguments before sending and
 * share the post helper; the availability check calls BackendHttp directly and leaves the reading
 * of the reply to interpretAvailabilityReply. A failed analysis gives no value, while the other
 * two calls give a failed ApiResponse with a message.
 */
#include "corvantakiosk/services/offers_service.h"

#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/services/availability_check.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/json/json.h"
#include "core_package/json/json_cast.h"

namespace corvanta {

namespace {

// The token is asked for at each request rather than kept, so a changed token counts from the next
// call on.
AppConfig::Headers offerHeaders()
{
    AppConfig::Headers headers = AppConfig::API_HEADERS();
    AppConfig::setHeader(headers, QStringLiteral("Authorization"),
        QStringLiteral("Bearer ") + AppConfig::authToken());
    return headers;
}

// Errors of the call pass through to the caller, so it must be awaited inside a try block, as both
// users here do.
QCoro::Task<BackendReply> post(QString path, core::json::Json body)
{
    auto pending
        = BackendHttp::send("POST", BackendHttp::address(EnvironmentConfig::apiBaseUrl(), path),
            offerHeaders(), core::json::dumpUtf8(body));
    co_return co_await std::move(pending);
}

// Tests presence only: a key with a null or a value of the wrong kind passes. "variation_id" is
// optional and therefore not asked for.
bool hasEntryKeys(const core::json::Json &entry)
{
    if (!entry.is_object())
        return false;
    for (const char *key : {"item_id", "quantity", "price", "total_price"}) {
        if (!entry.contains(key))
            return false;
    }
    return true;
}

// Derives from a standard exception, so that the handler in validateCoupon treats a body of the
// wrong form like one that cannot be parsed.
class ReplyFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

QCoro::Task<std::optional<CartAnalysisResponse>> OffersService::analyzeCart(
    qint64 branchId, Json items)
{
    if (!items.is_array() || items.empty()) {
        diag(QStringLiteral("OffersService: no items to analyse"));
        co_return std::nullopt;
    }
    // One incomplete entry refuses the whole cart. Leaving it out instead would have the
    // back-office analyse a different cart from the one on screen.
    for (const Json &entry : items) {
        if (!hasEntryKeys(entry)) {
            diag(QStringLiteral("OffersService: a cart item entry lacks a required key"));
            co_return std::nullopt;
        }
    }
    try {
        Json request = Json::object();
        // The list is moved away here, so the checks above must come first and it cannot be used
        // afterwards.
        request["items"] = std::move(items);
        request["branch_id"] = branchId;
        request["customer_id"] = 0;
        diag(QStringLiteral("OffersService: cart analysis request ")
            + logExcerpt(core::json::dump(request)));
        const BackendReply reply = co_await post(QStringLiteral("/cart/analyze"), request);
        diag(QStringLiteral("OffersService: cart analysis reply %1 %2")
                 .arg(reply.status)
                 .arg(logExcerpt(reply.text())));
        // Tested before parsing, so an error reply whose body is not JSON gives no value without
        // raising a parse error.
        if (reply.status != 200)
            co_return std::nullopt;
        const Json body = core::json::parse(reply.utf8());
        // The text "null" is valid JSON but holds no analysis; it ends here without a failure line
        // in the log.
        if (body.is_null())
            co_return std::nullopt;
        co_return CartAnalysisResponse::fromJson(body);
    } catch (...) {
        diag(QStringLiteral("OffersService: cart analysis failed: ")
            + describeError(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<ApiResponse> OffersService::validateCoupon(QString code, Json items, double subtotal)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return ApiResponse::failure(QStringLiteral("Coupon code cannot be empty"));
    if (!items.is_array() || items.empty())
        co_return ApiResponse::failure(QStringLiteral("No items in cart to apply coupon"));
    // Written as a negation so that NaN is refused too; "subtotal <= 0" would let it through.
    if (!(subtotal > 0))
        co_return ApiResponse::failure(QStringLiteral("Invalid cart total for coupon validation"));
    // Declared outside the two try blocks, which keep a call that failed apart from a reply that
    // cannot be read; each has its own message.
    BackendReply reply;
    try {
        Json request = Json::object();
        request["coupon_code"] = core::json::toJson(trimmed);
        request["items"] = std::move(items);
        request["subtotal"] = subtotal;
        reply = co_await post(QStringLiteral("/cart/offers/validate-coupon"), request);
    } catch (...) {
        co_return ApiResponse::failure(QStringLiteral("Failed to validate coupon: ")
            + describeError(std::current_exception()));
    }
    try {
        const Json body = core::json::parse(reply.utf8());
        if (!body.is_object())
            throw ReplyFormatError("the coupon reply is not an object");
        // Taken before the status is looked at, so a refusal can carry data as well.
        std::optional<Json> data;
        if (const Json *value = core::json::valueOf(body, "data"))
            data = *value;
        // A reply with status 200 can still refuse the coupon: "status": false with "message":
        // "Expired" gives an unsuccessful response saying "Expired".
        if (reply.status == 200) {
            co_return ApiResponse {core::json::boolOr(body, "status", true),
                core::json::textOr(body, "message", QStringLiteral("Coupon validation completed")),
                data};
        }
        // The body's own "status" does not count here: a 422 reply that says true still fails.
        co_return ApiResponse::failure(
            core::json::textOr(body, "message", QStringLiteral("Coupon validation failed")), data);
    } catch (const std::exception &e) {
        diag(QStringLiteral("OffersService: coupon reply unreadable: ")
            + QString::fromUtf8(e.what()));
        co_return ApiResponse::failure(QStringLiteral("Invalid response format"));
    }
}

QCoro::Task<ApiResponse> OffersService::checkItemAvailability(
    qint64 branchId, qint64 itemId, qint64 quantity, std::optional<qint64> variationId)
{
    using core::json::Json;
    try {
        AppConfig::Headers headers = offerHeaders();
        Json request = Json::object();
        request["item_id"] = itemId;
        request["quantity"] = quantity;
        request["branch_id"] = branchId;
        // Without a variation the key is left out rather than sent as null.
        if (variationId)
            request["variation_id"] = *variationId;
        request["customer_id"] = 2;
        auto pending = BackendHttp::send("POST",
            BackendHttp::address(
                EnvironmentConfig::apiBaseUrl(), QStringLiteral("/cart/check-item")),
            std::move(headers), core::json::dumpUtf8(request));
        const BackendReply reply = co_await std::move(pending);
        // The body is parsed whatever the status is, so an error reply that is not JSON ends in
        // the handler below and never reaches the interpretation.
        co_return interpretAvailabilityReply(reply.status, core::json::parse(reply.utf8()));
    } catch (...) {
        const QString error = describeError(std::current_exception());
        diag(QStringLiteral("OffersService: item availability check failed: ") + error);
        co_return ApiResponse::failure(
            QStringLiteral("Failed to check item availability: ") + error);
    }
}

} // namespace corvanta

#include "corvantakiosk/services/offers_service.h"

#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/core/config/app_config.h"
#include "corvantakiosk/core/config/environment_config.h"
#include "corvantakiosk/services/availability_check.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/json/json.h"

namespace corvanta {

QCoro::Task<ApiResponse> OffersService::checkItemAvailability(
    qint64 branchId, qint64 itemId, qint64 quantity, std::optional<qint64> variationId)
{
    using core::json::Json;
    try {
        AppConfig::Headers headers = AppConfig::API_HEADERS();
        AppConfig::setHeader(headers, QStringLiteral("Authorization"),
            QStringLiteral("Bearer ") + AppConfig::authToken());
        Json request = Json::object();
        request["item_id"] = itemId;
        request["quantity"] = quantity;
        request["branch_id"] = branchId;
        if (variationId)
            request["variation_id"] = *variationId;
        request["customer_id"] = 2;
        auto pending = BackendHttp::send("POST",
            BackendHttp::address(
                EnvironmentConfig::apiBaseUrl(), QStringLiteral("/cart/check-item")),
            std::move(headers), core::json::dumpUtf8(request));
        const BackendReply reply = co_await std::move(pending);
        co_return interpretAvailabilityReply(reply.status, core::json::parse(reply.text));
    } catch (...) {
        const QString error = describeError(std::current_exception());
        diag(QStringLiteral("OffersService: item availability check failed: ") + error);
        co_return ApiResponse::failure(
            QStringLiteral("Failed to check item availability: ") + error);
    }
}

} // namespace corvanta

#pragma once

#include "core_package/json/json_value.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace corvanta {

// The card gateway's checkout client as the kiosk uses it: handlers for its named events
// ("payment.success" with "payment_id"; "payment.error" with "code" and "message";
// "payment.external_wallet" with "wallet_name"; each field may be absent) and their removal.
class CardCheckout
{
public:
    using Json = core::json::Json;
    using Handler = std::function<void(const Json &response)>;

    static constexpr const char *kPaymentSuccess = "payment.success";
    static constexpr const char *kPaymentError = "payment.error";
    static constexpr const char *kExternalWallet = "payment.external_wallet";

    virtual ~CardCheckout() = default;
    virtual void on(const QString &event, Handler handler) = 0;
    virtual void clear() = 0;
};

// The checkout this kiosk has: no gateway screen behind it, so it keeps its handlers and
// never fires them.
class DormantCardCheckout : public CardCheckout
{
public:
    void on(const QString &event, Handler handler) override;
    void clear() override;
    int handlerCount() const { return int(m_handlers.size()); }

private:
    std::multimap<QString, Handler> m_handlers;
};

using CardCheckoutFactory = std::function<std::unique_ptr<CardCheckout>()>;

} // namespace corvanta

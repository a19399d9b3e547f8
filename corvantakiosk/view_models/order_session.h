#pragma once

#include <QCoro/QCoroTask>

namespace corvanta {

// The order in progress as a whole.
class OrderSession
{
public:
    OrderSession() = delete;

    // Throws the current order away: the cart (when a cart controller is registered), then
    // the service selection (when one is registered). Creates neither when missing; raises
    // whatever those raise.
    static QCoro::Task<> abandon();
};

} // namespace corvanta

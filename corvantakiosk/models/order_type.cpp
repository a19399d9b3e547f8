/*
 * Stateless lookups between service texts and order-type codes: fromServiceType and serviceType
 * undo each other for the four codes, while priceChannel and label lead only away from a code.
 */
#include "corvantakiosk/models/order_type.h"

std::optional<int> OrderType::fromServiceType(const std::optional<QString> &serviceType)
{
    // An absent service falls back to 10, but a present text must match exactly, case included:
    // "delivery" in lower case gives none.
    if (!serviceType)
        return takeAway;
    if (*serviceType == QLatin1String("DELIVERY"))
        return delivery;
    if (*serviceType == QLatin1String("TAKEAWAY"))
        return takeAway;
    if (*serviceType == QLatin1String("POS"))
        return pointOfSale;
    if (*serviceType == QLatin1String("DINEIN"))
        return dineIn;
    return std::nullopt;
}

std::optional<QString> OrderType::serviceType(int code)
{
    switch (code) {
    case delivery:
        return QStringLiteral("DELIVERY");
    case takeAway:
        return QStringLiteral("TAKEAWAY");
    case pointOfSale:
        return QStringLiteral("POS");
    case dineIn:
        return QStringLiteral("DINEIN");
    default:
        return std::nullopt;
    }
}

std::optional<QString> OrderType::priceChannel(std::optional<int> code)
{
    // No default is applied here, unlike in fromServiceType: without a code there is no channel.
    if (!code)
        return std::nullopt;
    switch (*code) {
    case delivery:
        return QStringLiteral("delivery");
    case takeAway:
        return QStringLiteral("takeaway");
    // 15 and 20 share one channel, so a channel can't be turned back into a code.
    case pointOfSale:
    case dineIn:
        return QStringLiteral("dine_in");
    default:
        return std::nullopt;
    }
}

std::optional<QString> OrderType::label(int code)
{
    switch (code) {
    case delivery:
        return QStringLiteral("Delivery");
    case takeAway:
        return QStringLiteral("Takeaway");
    case pointOfSale:
        return QStringLiteral("POS");
    case dineIn:
        return QStringLiteral("Dine In");
    default:
        return std::nullopt;
    }
}

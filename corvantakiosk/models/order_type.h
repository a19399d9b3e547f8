#pragma once

#include <QString>

#include <optional>

// The order-type codes that travel with an order, the service texts the service selection
// holds, and the price channel under which a product's per-channel prices are kept.
//
//   code  service      channel     printed
//    5    "DELIVERY"   "delivery"  "Delivery"
//   10    "TAKEAWAY"   "takeaway"  "Takeaway"
//   15    "POS"        "dine_in"   "POS"
//   20    "DINEIN"     "dine_in"   "Dine In"
struct OrderType
{
    static constexpr int delivery = 5;
    static constexpr int takeAway = 10;
    static constexpr int pointOfSale = 15;
    static constexpr int dineIn = 20;

    // The code of a chosen service. No service chosen counts as "TAKEAWAY"; a text that names
    // no service gives none.
    static std::optional<int> fromServiceType(const std::optional<QString> &serviceType);

    // The service text of a code ("TAKEAWAY" for 10); none for any other code.
    static std::optional<QString> serviceType(int code);

    // "delivery", "takeaway" or "dine_in" (for both 15 and 20); none for any other code.
    static std::optional<QString> priceChannel(std::optional<int> code);

    // The printed name ("Dine In" for 20); none for any other code.
    static std::optional<QString> label(int code);
};

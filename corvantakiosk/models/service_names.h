#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// The names a customer reads for the service chosen ("DINEIN", "TAKEAWAY", ...), in one place:
// the service cards, the cart bar and the cart's notices all take them from here.
class ServiceNames
{
    Q_DECLARE_TR_FUNCTIONS(ServiceNames)

public:
    // The service's name on its card and in the cart bar. With seat service, dine-in is
    // "Delivery to Seat" and take-away "Pickup at Counter"; else "Dine In" and "Take Away". No
    // service, or any other text, reads as take-away.
    static QString displayName(const std::optional<QString> &serviceType, bool seatService);

    // The cart bar's label: the display name, or "Delivery to Seat · " and the seat text for
    // dine-in once a seat is chosen.
    static QString barLabel(const std::optional<QString> &serviceType, const QString &seatLabel,
        const QString &seatText, bool seatService);

    // The order type's name in the cart's notices ("... is not available for Takeaway orders."):
    // "Delivery", "POS", "Dine-In", else "Takeaway".
    static QString orderTypeLabel(const std::optional<QString> &serviceType);
};

/*
 * Maps a service code and the seat-service setting to translated names; barLabel falls back to
 * displayName when there is no seat to show.
 */
#include "corvantakiosk/models/service_names.h"

namespace {

bool isDineIn(const std::optional<QString> &serviceType)
{
    // An empty optional compares unequal, so no service is not dine-in. The match is
    // case-sensitive.
    return serviceType == QLatin1String("DINEIN");
}

} // namespace

QString ServiceNames::displayName(const std::optional<QString> &serviceType, bool seatService)
{
    if (isDineIn(serviceType))
        return seatService ? tr("Delivery to Seat") : tr("Dine In");
    return seatService ? tr("Pickup at Counter") : tr("Take Away");
}

QString ServiceNames::barLabel(const std::optional<QString> &serviceType, const QString &seatLabel,
    const QString &seatText, bool seatService)
{
    // seatLabel only decides whether a seat is chosen; seatText is what is shown. This branch does
    // not look at seatService.
    if (isDineIn(serviceType) && !seatLabel.isEmpty())
        return tr("Delivery to Seat \u00B7 %1").arg(seatText);
    return displayName(serviceType, seatService);
}

QString ServiceNames::orderTypeLabel(const std::optional<QString> &serviceType)
{
    if (serviceType == QLatin1String("DELIVERY"))
        return tr("Delivery");
    if (serviceType == QLatin1String("POS"))
        return tr("POS");
    if (isDineIn(serviceType))
        return tr("Dine-In");
    return tr("Takeaway");
}

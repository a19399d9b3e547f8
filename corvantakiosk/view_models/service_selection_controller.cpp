/*
 * Holds the diner's service and seat choice and tells its watchers when it changes.
 * selectionChanged covers every change of the held values, while serviceChosen is sent only by
 * selectService, for the cart that onInit connects. The seat belongs to dine-in: picking another
 * service or clearing the selection empties it. The free functions build the seat texts and find
 * the registered selection.
 */
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "corvantakiosk/utils/qml_module.h"

#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"

#include <QStringList>

namespace corvanta {

ServiceSelectionController *ServiceSelectionController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<ServiceSelectionController>("ServiceSelectionController");
}

QString seatDisplay(const QString &seatScreen, const QString &seatLabel)
{
    QStringList parts;
    for (const QString &part : {seatScreen.trimmed(), seatLabel.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString composeSeatLabel(const QString &row, const QString &seatNumber)
{
    if (row.isEmpty() || seatNumber.isEmpty())
        return {};
    return row + seatNumber;
}

ServiceChoice *registeredServiceChoice()
{
    return platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>();
}

ServiceSelectionController::ServiceSelectionController(QObject *parent)
    : ServiceChoice(parent)
{ }

void ServiceSelectionController::onInit()
{
    if (auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>())
        cart->followServiceSelection(this);
    diag(QStringLiteral("ServiceSelectionController initialized"));
}

QString ServiceSelectionController::seatText() const
{
    return seatDisplay(m_seatScreen, m_seatLabel);
}

bool ServiceSelectionController::needsSeat() const
{
    // With no service chosen the comparison is false, so no seat is asked for until dine-in is
    // picked.
    return m_selectedService == QStringLiteral("DINEIN") && StoreInfoManager::seatServiceEnabled()
        && m_seatLabel.isEmpty();
}

QString ServiceSelectionController::orderTypeLabel() const
{
    return m_selectedService == QStringLiteral("DINEIN") ? QStringLiteral("dine_in")
                                                         : QStringLiteral("takeaway");
}

QStringList ServiceSelectionController::seatRowsFor(const std::optional<SeatRange> &range)
{
    const SeatRange bounds = range.value_or(SeatRange {});
    QStringList rows;
    // Both ends are included: a range from C to E gives C, D and E. A first letter after the last
    // gives no rows.
    for (char16_t letter = bounds.rowFrom.unicode(); letter <= bounds.rowTo.unicode(); ++letter)
        rows << QString(QChar(letter));
    return rows;
}

void ServiceSelectionController::selectService(const QString &serviceType)
{
    diag(QStringLiteral("Setting service type to: ") + serviceType);
    m_selectedService = serviceType;
    // Choosing dine-in again leaves a seat that was already set in place.
    if (serviceType != QStringLiteral("DINEIN")) {
        m_seatScreen.clear();
        m_seatLabel.clear();
        m_serveTiming.clear();
    }
    // Both signals follow the last assignment, so a listener that reads back sees the new service
    // with its seat data already settled. They are sent even when the same service is chosen
    // again.
    emit selectionChanged();
    emit serviceChosen();
}

// Replaces the three seat values together and sends one signal, so watchers never see a new label
// beside an old screen. The selected service stays as it is.
void ServiceSelectionController::setSeat(
    const QString &seatLabel, const QString &seatScreen, const QString &serveTiming)
{
    m_serveTiming = serveTiming;
    m_seatScreen = seatScreen;
    m_seatLabel = seatLabel;
    emit selectionChanged();
}

void ServiceSelectionController::clearSelection()
{
    diag(QStringLiteral("Clearing service selection"));
    m_selectedService.reset();
    _clearServiceData();
    emit selectionChanged();
}

// Sends no signal itself; the caller has to send selectionChanged once its own changes are done.
void ServiceSelectionController::_clearServiceData()
{
    m_seatScreen.clear();
    m_seatLabel.clear();
    m_serveTiming.clear();
    diag(QStringLiteral("Service data cleared completely"));
}

} // namespace corvanta

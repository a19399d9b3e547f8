#include "corvantakiosk/views/order/service_selection_flow.h"

#include "corvantakiosk/models/service_names.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/order/seat_picker_sheet.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>

namespace corvanta {

ServiceSelectionFlow::ServiceSelectionFlow(QObject *parent)
    : QObject(parent)
    , m_selection(platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>())
{
    QTimer::singleShot(kBuildAheadMs, this, &ServiceSelectionFlow::buildMenuAhead);
}

void ServiceSelectionFlow::buildMenuAhead()
{
    platform::Navigator &navigator = platform::Navigator::instance();
    // Only over the screen itself: not under a page that has come on top of it.
    if (navigator.currentRoute() != QLatin1String(kRoute))
        return;
    try {
        navigator.prepare(QStringLiteral("/menu"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("The menu page could not be built ahead: ")
            + QString::fromUtf8(error.what()));
    }
}

void ServiceSelectionFlow::setMenuDelayMs(int ms)
{
    if (ms == m_menuDelayMs)
        return;
    m_menuDelayMs = ms;
    emit menuDelayMsChanged();
}

void ServiceSelectionFlow::chooseService(const QString &service)
{
    if (!m_selection) {
        diag(QStringLiteral("Service selection is not registered; the choice is ignored"));
        return;
    }
    // The card already chosen goes on as well: a customer back from the menu who taps it again
    // would otherwise find no way forward but the other card.
    m_task.emplace(run(service));
}

QCoro::Task<> ServiceSelectionFlow::run(QString service)
{
    QPointer<ServiceSelectionFlow> self(this);
    QPointer<ServiceSelectionController> selection = m_selection;
    // A later tap takes over: only the latest choice opens the menu.
    const int generation = ++m_generation;
    selection->selectService(service);
    if (selection->needsSeat()) {
        const bool seated = co_await SeatPickerSheet::show();
        if (!self || !selection || generation != m_generation)
            co_return;
        if (!seated) {
            selection->clearSelection();
            co_return;
        }
    }
    // Built during the pause when the screen has not built it yet.
    buildMenuAhead();
    if (!self || generation != m_generation)
        co_return;
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(std::chrono::milliseconds(m_menuDelayMs));
    co_await pause;
    if (!self || generation != m_generation)
        co_return;
    platform::Navigator::instance().pushNamed(QStringLiteral("/menu"));
}

QString ServiceSelectionFlow::serviceName(const QString &service, bool seatService)
{
    return ServiceNames::displayName(service, seatService);
}

} // namespace corvanta

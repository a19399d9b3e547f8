#include "corvantakiosk/views/home/home_screen_support.h"

#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

HomeScreenSupport &HomeScreenSupport::instance()
{
    static HomeScreenSupport support;
    return support;
}

HomeScreenSupport *HomeScreenSupport::create(QQmlEngine *, QJSEngine *)
{
    HomeScreenSupport *support = &instance();
    QJSEngine::setObjectOwnership(support, QJSEngine::CppOwnership);
    return support;
}

void HomeScreenSupport::setDurations(Durations durations)
{
    m_durations = durations;
    emit durationsChanged();
}

QUrl HomeScreenSupport::builtInBanner(Qt::Orientation orientation)
{
    return appAssetUrl(orientation == Qt::Vertical
            ? QStringLiteral("images/burger-banner-portrait.png")
            : QStringLiteral("images/burger-banner.png"));
}

QUrl HomeScreenSupport::builtInBannerFor(qreal width, qreal height)
{
    return builtInBanner(height > width ? Qt::Vertical : Qt::Horizontal);
}

QUrl HomeScreenSupport::fileUrl(const QString &path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void HomeScreenSupport::startOrder()
{
    auto &navigator = platform::Navigator::instance();
    if (!StoreInfoManager::isRetailOutlet()) {
        navigator.pushNamed(QStringLiteral("/service-selection"));
        return;
    }
    auto &registry = platform::ServiceRegistry::instance();
    if (registry.isRegistered<ServiceSelectionController>())
        registry.find<ServiceSelectionController>()->selectService(QStringLiteral("TAKEAWAY"));
    else
        diag(QStringLiteral("No service selection to set take-away on"));
    navigator.pushNamed(QStringLiteral("/menu"));
}

} // namespace corvanta

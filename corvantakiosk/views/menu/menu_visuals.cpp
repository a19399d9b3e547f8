#include "corvantakiosk/views/menu/menu_visuals.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/views/menu/category_visual.h"

namespace corvanta {

MenuVisuals &MenuVisuals::instance()
{
    static MenuVisuals visuals;
    return visuals;
}

MenuVisuals *MenuVisuals::create(QQmlEngine *, QJSEngine *)
{
    MenuVisuals *visuals = &instance();
    QJSEngine::setObjectOwnership(visuals, QJSEngine::CppOwnership);
    return visuals;
}

QUrl MenuVisuals::asset(const QString &relativePath)
{
    return appAssetUrl(relativePath);
}

QVariantMap MenuVisuals::categoryVisual(const QString &name)
{
    const CategoryVisual visual = categoryVisualFor(name);
    return {{QStringLiteral("icon"), visual.icon}, {QStringLiteral("start"), visual.gradient[0]},
        {QStringLiteral("end"), visual.gradient[1]}};
}

QString MenuVisuals::currencySymbol()
{
    return AppConfig::currencySymbol();
}

} // namespace corvanta

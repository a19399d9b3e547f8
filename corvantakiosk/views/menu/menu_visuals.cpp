/*
 * Answers the ordering screens' display look-ups by passing each one to the helper that holds the
 * answer and repacking structs as maps that QML can read. Apart from the one shared object handed
 * to the QML engine nothing is kept, so each call works its result out afresh. The spice rule is a
 * free function, which gives C++ callers the struct and QML the same four values as a map.
 */
#include "corvantakiosk/views/menu/menu_visuals.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/views/menu/category_visual.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvanta {

SpiceLevel spiceLevelOf(int level)
{
    SpiceLevel spice;
    // Clamping first keeps the name index in range: level 7 becomes 5 and reads names[4], while -2
    // becomes 0 and returns below with empty texts.
    spice.shown = std::clamp(level, 0, 5);
    if (spice.shown == 0)
        return spice;
    const char *const names[] = {QT_TRANSLATE_NOOP("SpiceLevel", "Mild"),
        QT_TRANSLATE_NOOP("SpiceLevel", "Medium"), QT_TRANSLATE_NOOP("SpiceLevel", "Hot"),
        QT_TRANSLATE_NOOP("SpiceLevel", "Very hot"), QT_TRANSLATE_NOOP("SpiceLevel", "Extra hot")};
    // The array only marks the words for the translation tools; the translation itself happens
    // here, at each call.
    spice.label = QCoreApplication::translate("SpiceLevel", names[spice.shown - 1]);
    spice.hoverText = QCoreApplication::translate("SpiceLevel", "Spice level %1 of 5 \u2014 %2")
                          .arg(QString::number(spice.shown), spice.label);
    spice.accessibleName = QCoreApplication::translate("SpiceLevel", "Spice level %1 of 5, %2")
                               .arg(QString::number(spice.shown), spice.label);
    return spice;
}

MenuVisuals &MenuVisuals::instance()
{
    static MenuVisuals visuals;
    return visuals;
}

MenuVisuals *MenuVisuals::create(QQmlEngine *, QJSEngine *)
{
    MenuVisuals *visuals = &instance();
    // The object is a function static, so the QML engine must not take ownership and delete it.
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

QString MenuVisuals::allItemsId()
{
    return QString::fromLatin1(Category::kAllItemsId);
}

QVariantMap MenuVisuals::spiceLevel(int level)
{
    const SpiceLevel spice = spiceLevelOf(level);
    return {{QStringLiteral("shown"), spice.shown}, {QStringLiteral("label"), spice.label},
        {QStringLiteral("hoverText"), spice.hoverText},
        {QStringLiteral("accessibleName"), spice.accessibleName}};
}

} // namespace corvanta

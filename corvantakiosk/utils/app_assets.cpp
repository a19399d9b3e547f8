/*
 * Joins a relative path to the running engine's assets folder, asking for the engine afresh on
 * each call.
 */
#include "corvantakiosk/utils/app_assets.h"

#include "platform/engine/engine.h"

namespace corvanta {

QUrl appAssetUrl(const QString &relativePath)
{
    const platform::Engine *engine = platform::Engine::current();
    if (!engine || engine->project().assetsPath.isEmpty())
        return {};
    return QUrl::fromLocalFile(engine->project().assetsPath + QLatin1Char('/') + relativePath);
}

} // namespace corvanta

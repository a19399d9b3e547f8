#pragma once

#include "corvantakiosk/utils/diagnostics.h"
#include "platform/registry/service_registry.h"

#include <QJSEngine>

namespace corvanta {

// The instance the registry holds, for a controller's QML singleton factory: the engine never
// makes its own and never deletes it. Only permanent entries are exposed this way, because the
// engine keeps a singleton for its whole life. A controller that is not registered yet gives
// null and a diagnostic line, and the pages that use it test for null, rather than an error
// inside the engine.
template<class T>
T *registeredForQml(const char *name)
{
    T *object = platform::ServiceRegistry::instance().tryFind<T>();
    if (!object) {
        diag(QStringLiteral("QML asked for %1 before it was registered").arg(QLatin1String(name)));
        return nullptr;
    }
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

// Keeps the module's type registration in a static library's link: call once before the
// first QML of the module loads (the entry and the tests do).
void linkQmlModule();

} // namespace corvanta

#pragma once

#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"

// The process-wide preferences and service registry, which controller tests reset between cases.
namespace kiosktest {

inline platform::Preferences &prefs()
{
    return platform::Preferences::instance();
}

inline platform::ServiceRegistry &registry()
{
    return platform::ServiceRegistry::instance();
}

} // namespace kiosktest

#include "platform/env/crash_point.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

namespace platform {

void crashPoint([[maybe_unused]] const char *step)
{
#ifdef KIOSK_CRASH_POINTS
    // Read at every step: a test may name the step in a child it forks.
    const QByteArray named = qgetenv("KIOSK_DEV_CRASH_AFTER");
    if (!named.isEmpty() && named == step)
        std::_Exit(86);
#endif
}

} // namespace platform

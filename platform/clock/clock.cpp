/*
 * Keeps the process-wide clock as an unowned pointer, falling back to a static system clock.
 */
#include "platform/clock/clock.h"

namespace platform {

namespace {
SystemClock systemClock;
Clock *installed = nullptr;
} // namespace

Clock &Clock::current()
{
    return installed ? *installed : systemClock;
}

void Clock::install(Clock *clock)
{
    installed = clock;
}

} // namespace platform

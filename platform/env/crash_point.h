#pragma once

namespace platform {

// Development aid for testing what a kill leaves behind: when the environment variable
// KIOSK_DEV_CRASH_AFTER names `step`, the process ends at once with _Exit(86) after that step,
// as a kill would end it (no destructors, no flush). Builds made without KIOSK_CRASH_POINTS
// ignore the variable.
void crashPoint(const char *step);

} // namespace platform

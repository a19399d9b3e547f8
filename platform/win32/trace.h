#pragma once

#include <nlohmann/json.hpp>

namespace win32layer {

// Diagnostic record of the calls that shape what the user sees (window creation, showing,
// title-bar attributes, quitting), one JSON object a line, appended to the file named by
// the environment variable KIOSK_WIN32_TRACE. Nothing is written when it is unset. Each
// line carries "t", the monotonic clock in milliseconds, so that a caller can time steps.
void trace(nlohmann::ordered_json event);

} // namespace win32layer

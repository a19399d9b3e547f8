/*
 * Appends an event to the trace file as a line of JSON stamped with a steady clock, opening and
 * closing the file on each call so that finished lines survive a crash.
 */
#include "trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace win32layer {

void trace(nlohmann::ordered_json event)
{
    const char *path = std::getenv("KIOSK_WIN32_TRACE");
    if (!path || !*path)
        return;
    using namespace std::chrono;
    const double now
        = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() / 1000.0;
    nlohmann::ordered_json line = {{"t", now}};
    line.update(event);
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw and a
    // diagnostic would disturb the program.
    const std::string text
        = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (FILE *file = std::fopen(path, "a")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

} // namespace win32layer

#pragma once

namespace core::json {

// Makes local-time conversions read the system time zone once, and again only after the zone
// changes. The C library otherwise looks at the zone file again at every conversion while TZ
// is unset; here TZ names that file, which the C library then reads once, and a change of the
// file is looked for at most once a second. Reading a local ISO date-time calls it; a TZ set
// from outside is left as it is.
void followSystemTimeZone();

} // namespace core::json

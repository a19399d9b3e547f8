#pragma once

#include <QString>

namespace corvanta::updater {

// True when `candidate` is a newer version than `current`. Versions are compared by their
// first three dot-separated numbers (missing parts count as 0, parts that are not integers
// such as "3+5" or "beta" count as 0, later parts are ignored); a candidate of digits only is
// a major version compared with current's first part. Never raises: a comparison that
// cannot be made (a number too large) is written to the diagnostic output and gives false.
bool isNewerVersion(const QString &current, const QString &candidate);

} // namespace corvanta::updater

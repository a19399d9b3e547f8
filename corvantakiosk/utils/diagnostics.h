#pragma once

#include <QString>

namespace corvanta {

// Diagnostic output: console only, never the log file, no fixed form. Nothing reads it
// back. Callers never pass secrets (API key, tokens, PINs, gateway credentials).
void diag(const QString &line);

} // namespace corvanta

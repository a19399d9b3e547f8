#pragma once

#include <QString>

#include <source_location>

class QLoggingCategory;

namespace corvanta {

// Diagnostic output: console only, never the log file, no fixed form. Nothing reads it
// back. Callers never pass secrets (API key, tokens, PINs, gateway credentials).
//
// A line goes through Qt's message handler as an info message of its area's logging
// category: the one given, or else the area of the calling source file.
void diag(const QString &line, std::source_location where = std::source_location::current());
void diag(const QLoggingCategory &area, const QString &line,
    std::source_location where = std::source_location::current());

} // namespace corvanta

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
//
// A line longer than kMaxDiagnosticChars is cut (see logExcerpt): a reply body in a line never
// floods the console.
void diag(const QString &line, std::source_location where = std::source_location::current());
void diag(const QLoggingCategory &area, const QString &line,
    std::source_location where = std::source_location::current());

// The most characters of one diagnostic or log line; longer ones are cut.
inline constexpr qsizetype kMaxDiagnosticChars = 8 * 1024;
// The most characters of a reply body or other outside text quoted in a line.
inline constexpr qsizetype kMaxQuotedChars = 4 * 1024;

// `text` for a line: whole when it has at most `limit` characters, else its first `limit`
// characters followed by " ... [cut: <n> characters in all]".
QString logExcerpt(QStringView text, qsizetype limit = kMaxQuotedChars);

} // namespace corvanta

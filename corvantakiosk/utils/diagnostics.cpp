/*
 * Sends lines to Qt's message handler under a logging category, derived from the caller's source
 * file when none is given.
 */
#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/logging/log_categories.h"

#include <QLoggingCategory>

#include <algorithm>

namespace corvanta {

void diag(const QString &line, std::source_location where)
{
    diag(core::areaOfSourceFile(where.file_name()), line, where);
}

void diag(const QLoggingCategory &area, const QString &line, std::source_location where)
{
    // The message is output directly, without the logging macros' own check, so a disabled area
    // must stop here.
    if (!area.isInfoEnabled())
        return;
    const QMessageLogContext context(
        where.file_name(), int(where.line()), where.function_name(), area.categoryName());
    qt_message_output(QtInfoMsg, context,
        line.size() > kMaxDiagnosticChars ? logExcerpt(line, kMaxDiagnosticChars) : line);
}

QString logExcerpt(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.toString();
    // A negative limit counts as 0, leaving only the marker.
    qsizetype end = std::max<qsizetype>(limit, 0);
    // A cut never splits a surrogate pair.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    // The marker exceeds the limit: 10 characters with limit 4 keep 4, then add it.
    return text.left(end).toString()
        + QStringLiteral(" ... [cut: %1 characters in all]").arg(text.size());
}

} // namespace corvanta

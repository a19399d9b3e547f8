/*
 * Drops the line early when info output is off for the caller's area, and otherwise reports it
 * with the caller's own source position.
 */
#include "corvantakiosk/storage/records_diag.h"

#include "core_package/logging/log_categories.h"

void recordsDiag(const QString &line, std::source_location where)
{
    const QLoggingCategory &area = core::areaOfSourceFile(where.file_name());
    if (!area.isInfoEnabled())
        return;
    const QMessageLogContext context(
        where.file_name(), int(where.line()), where.function_name(), area.categoryName());
    qt_message_output(QtInfoMsg, context, line);
}

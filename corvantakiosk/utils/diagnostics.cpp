#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/logging/log_categories.h"

namespace corvanta {

void diag(const QString &line, std::source_location where)
{
    diag(core::areaOfSourceFile(where.file_name()), line, where);
}

void diag(const QLoggingCategory &area, const QString &line, std::source_location where)
{
    if (!area.isInfoEnabled())
        return;
    const QMessageLogContext context(
        where.file_name(), int(where.line()), where.function_name(), area.categoryName());
    qt_message_output(QtInfoMsg, context, line);
}

} // namespace corvanta

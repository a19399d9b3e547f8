#pragma once

#include <QString>

namespace thermal_printing {

// Outcome of a printer operation. Ordinary failures come back as one of these, never as an
// exception.
struct PrintResult
{
    bool success = false;
    QString message;

    static PrintResult ok(const QString &message) { return {true, message}; }
    static PrintResult error(const QString &message) { return {false, message}; }

    // "PrintResult(success: true, message: ...)"
    QString toString() const
    {
        return QStringLiteral("PrintResult(success: %1, message: %2)")
            .arg(success ? QStringLiteral("true") : QStringLiteral("false"), message);
    }
};

} // namespace thermal_printing

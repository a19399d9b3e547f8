/*
 * Describes what a notification about printers holds: a type, a message, a time and, for some
 * types, the printer concerned. Events are normally made through the static makers, which pair
 * each type with the data it needs, while the constructor accepts any pairing.
 */
#pragma once

#include "thermal_printing/models/thermal_printer.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace thermal_printing {

// A value added here also needs a case in `printerEventTypeName`, which otherwise gives it the
// name "error".
enum class PrinterEventType {
    discoveryStarted,
    printerDiscovered,
    discoveryCompleted,
    connectionStarted,
    connectionSucceeded,
    connectionFailed,
    disconnected,
    printStarted,
    printCompleted,
    printFailed,
    statusUpdate,
    error,
};

// Name of the value, as in "PrinterEventType.printFailed" without the prefix.
QString printerEventTypeName(PrinterEventType type);

// A notification of the printer manager. The time stamp is taken from the process clock
// when the event is built.
struct PrinterEvent
{
    PrinterEventType type = PrinterEventType::statusUpdate;
    // Absent in events from the makers that take no printer, so test it before reading.
    std::optional<ThermalPrinter> printer;
    QString message;
    QDateTime timestamp;

    // Being the only constructor declared for a message and a type, it rules out a default-built
    // event without either.
    PrinterEvent(const QString &message, PrinterEventType type,
        std::optional<ThermalPrinter> printer = std::nullopt);

    static PrinterEvent discoveryStarted(const QString &message);
    static PrinterEvent discoveryCompleted(const QString &message);
    static PrinterEvent error(const QString &message);
    static PrinterEvent printerDiscovered(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent connectionStarted(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent connectionSucceeded(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent connectionFailed(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent disconnected(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent printStarted(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent printCompleted(const QString &message, const ThermalPrinter &printer);
    static PrinterEvent printFailed(const QString &message, const ThermalPrinter &printer);

    // "PrinterEvent(type: PrinterEventType.x, message: ..., timestamp: ...)"
    QString toString() const;
};

} // namespace thermal_printing

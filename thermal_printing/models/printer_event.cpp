/*
 * Builds notifications about printers and turns them into text. The named makers differ only in
 * the type they set and in whether they take a printer. All of them end in the one constructor, so
 * the message, the printer and the time are filled in at a single place. Nothing here keeps state
 * between calls.
 */
#include "thermal_printing/models/printer_event.h"

#include "platform/clock/clock.h"

namespace thermal_printing {

// The switch has no default label, which lets a compiler warn when a new enumerator has no case
// here.
QString printerEventTypeName(PrinterEventType type)
{
    switch (type) {
    case PrinterEventType::discoveryStarted:
        return QStringLiteral("discoveryStarted");
    case PrinterEventType::printerDiscovered:
        return QStringLiteral("printerDiscovered");
    case PrinterEventType::discoveryCompleted:
        return QStringLiteral("discoveryCompleted");
    case PrinterEventType::connectionStarted:
        return QStringLiteral("connectionStarted");
    case PrinterEventType::connectionSucceeded:
        return QStringLiteral("connectionSucceeded");
    case PrinterEventType::connectionFailed:
        return QStringLiteral("connectionFailed");
    case PrinterEventType::disconnected:
        return QStringLiteral("disconnected");
    case PrinterEventType::printStarted:
        return QStringLiteral("printStarted");
    case PrinterEventType::printCompleted:
        return QStringLiteral("printCompleted");
    case PrinterEventType::printFailed:
        return QStringLiteral("printFailed");
    case PrinterEventType::statusUpdate:
        return QStringLiteral("statusUpdate");
    case PrinterEventType::error:
        break;
    }
    // Reached by `error` and by a value that no case names, so each path returns a name.
    return QStringLiteral("error");
}

// The printer comes by value and is moved in, so the event owns its copy. The clock is read here,
// so a delay between building an event and delivering it does not show in the time stamp.
PrinterEvent::PrinterEvent(
    const QString &message, PrinterEventType type, std::optional<ThermalPrinter> printer)
    : type(type)
    , printer(std::move(printer))
    , message(message)
    , timestamp(platform::Clock::current().now())
{ }

PrinterEvent PrinterEvent::discoveryStarted(const QString &message)
{
    return {message, PrinterEventType::discoveryStarted};
}

PrinterEvent PrinterEvent::discoveryCompleted(const QString &message)
{
    return {message, PrinterEventType::discoveryCompleted};
}

PrinterEvent PrinterEvent::error(const QString &message)
{
    return {message, PrinterEventType::error};
}

PrinterEvent PrinterEvent::printerDiscovered(const QString &message, const ThermalPrinter &printer)
{
    // The printer is copied into the event's optional, so the event stays valid when the caller's
    // object changes or goes away.
    return {message, PrinterEventType::printerDiscovered, printer};
}

PrinterEvent PrinterEvent::connectionStarted(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::connectionStarted, printer};
}

PrinterEvent PrinterEvent::connectionSucceeded(
    const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::connectionSucceeded, printer};
}

PrinterEvent PrinterEvent::connectionFailed(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::connectionFailed, printer};
}

PrinterEvent PrinterEvent::disconnected(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::disconnected, printer};
}

PrinterEvent PrinterEvent::printStarted(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::printStarted, printer};
}

PrinterEvent PrinterEvent::printCompleted(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::printCompleted, printer};
}

PrinterEvent PrinterEvent::printFailed(const QString &message, const ThermalPrinter &printer)
{
    return {message, PrinterEventType::printFailed, printer};
}

QString PrinterEvent::toString() const
{
    // One `arg` call fills the three places in a single pass. With chained calls, a message that
    // itself holds "%3" would have that text replaced by the time stamp.
    return QStringLiteral("PrinterEvent(type: PrinterEventType.%1, message: %2, timestamp: %3)")
        .arg(printerEventTypeName(type), message,
            timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

} // namespace thermal_printing

#pragma once

#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace thermal_printing {

// The copy of a printer that a transport keeps once it is usable.
inline ThermalPrinter connectedCopy(const ThermalPrinter &printer)
{
    ThermalPrinter::Changes changes;
    changes.isConnected = true;
    return printer.copyWith(changes);
}

// The printers that a transport finds. Any number of listeners may follow it at once through
// its signals; what is emitted while nobody listens is lost. A listener ends its subscription
// by disconnecting: the stream itself may stay open for ever.
class PrinterDiscoveryStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const ThermalPrinter &printer) { emit printerFound(printer); }
    void addError(const QString &error) { emit failed(error); }
    void close() { emit finished(); }

signals:
    void printerFound(const thermal_printing::ThermalPrinter &printer);
    void failed(const QString &error);
    void finished();
};

// What every printer transport offers the printer manager. Ordinary failures come back as a
// PrintResult with success false; a transport never emits manager events.
class BasePrinterAdapter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BasePrinterAdapter() override = default;

    // The stream of printers found; owned by the adapter and living as long as it. Only the
    // Bluetooth transport reads isBle. Records carry ids made by ThermalPrinter::generateId.
    virtual PrinterDiscoveryStream *discover(bool isBle) = 0;
    // Completes once any scan of this transport has stopped; harmless when none runs.
    virtual QCoro::Task<void> stopDiscovery() = 0;
    // Success means the printer is usable.
    virtual QCoro::Task<PrintResult> connect(ThermalPrinter printer) = 0;
    // Success means the transport forgot the printer.
    virtual QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) = 0;
    // The complete job's bytes. Works from the record alone: a transport that needs a link
    // opens it for the job.
    virtual QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) = 0;
    virtual QCoro::Task<bool> isConnected(ThermalPrinter printer) = 0;
};

} // namespace thermal_printing

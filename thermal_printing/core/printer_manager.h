#pragma once

#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/printer_event.h"
#include "thermal_printing/models/thermal_printer.h"
#include "thermal_printing/receipt/print_elements.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace thermal_printing {

class BasePrinterAdapter;
class PrinterStorage;

// Raised by every manager operation that needs an initialised manager before `initialize`.
class PrinterManagerStateError : public std::logic_error
{
public:
    PrinterManagerStateError()
        : std::logic_error("PrinterManager not initialized. Call initialize() first.")
    { }
};

struct PrinterManagerDurations
{
    // How long a discovery run listens to its transport, whatever the transport reports.
    std::chrono::milliseconds discoveryWindow {10000};
};

// The printing package's single entry point for printers: one transport per connection
// type, the printers found by the current discovery run, the configured printers, and the
// events about all of it. Events reach listeners after the emitting operation has reached
// its next pause, in the order they were emitted; events nobody listens to are lost.
class PrinterManager : public QObject
{
    Q_OBJECT
public:
    using AdapterTable = std::map<PrinterConnectionType, std::shared_ptr<BasePrinterAdapter>>;
    using AdapterFactory = std::function<AdapterTable()>;
    using StorageFactory = std::function<QCoro::Task<std::shared_ptr<PrinterStorage>>()>;

    // The process's manager, made on first use and kept until the process ends.
    static PrinterManager &instance();

    // The real transports and storage unless a test hands in its own.
    explicit PrinterManager(AdapterFactory adapters = {}, StorageFactory storage = {},
        PrinterManagerDurations durations = {}, QObject *parent = nullptr);
    ~PrinterManager() override;

    // Works once per process; a call arriving while the first runs waits for it. A failure
    // leaves the manager uninitialised, so a later call tries again.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // A snapshot: later changes do not show in it.
    QList<ThermalPrinter> connectedPrinters() const { return m_connectedPrinters; }
    QList<ThermalPrinter> discoveredPrinters() const { return m_discoveredPrinters; }
    // Absent until initialised.
    std::shared_ptr<PrinterStorage> storage() const { return m_storage; }

    // One discovery run of about the discovery window; its problems become `error` events.
    QCoro::Task<> discoverPrinters(PrinterConnectionType type, bool isBle);
    QCoro::Task<> stopDiscovery();
    QCoro::Task<PrintResult> connectPrinter(ThermalPrinter printer);
    QCoro::Task<PrintResult> disconnectPrinter(ThermalPrinter printer);
    // Connects to the printer through its transport and closes again at once: whether it
    // answers. The printer is neither configured nor saved, and no event tells of it.
    QCoro::Task<PrintResult> probePrinter(ThermalPrinter printer);
    QCoro::Task<> setPaperSize(PaperSize paperSize);
    // Renders the parsed elements for the printer and sends the bytes. Never raises for a
    // failed job (only the state error).
    QCoro::Task<PrintResult> printReceipt(ThermalPrinter printer, PrintElementList elements);
    // A transport error reaches the caller.
    QCoro::Task<PrintResult> printRawBytes(ThermalPrinter printer, QByteArray bytes);
    QCoro::Task<PrintResult> printTestReceipt(ThermalPrinter printer);

signals:
    void printerEvent(const thermal_printing::PrinterEvent &event);
    void initializeFinished();

private:
    void requireInitialized() const;
    BasePrinterAdapter *adapterFor(PrinterConnectionType type) const;
    void emitEvent(PrinterEvent event);
    QCoro::Task<> runDiscovery(BasePrinterAdapter *adapter, bool isBle);
    void putConnectedPrinter(const ThermalPrinter &printer);

    AdapterFactory m_adapterFactory;
    StorageFactory m_storageFactory;
    PrinterManagerDurations m_durations;
    AdapterTable m_adapters;
    std::shared_ptr<PrinterStorage> m_storage;
    QList<ThermalPrinter> m_discoveredPrinters;
    QList<ThermalPrinter> m_connectedPrinters;
    bool m_initialized = false;
    bool m_initializing = false;
};

} // namespace thermal_printing

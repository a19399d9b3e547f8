#pragma once

#include "thermal_printing/core/printer_adapter.h"
#include "thermal_printing/platform/pos_printer_library.h"

#include <QHash>

#include <chrono>

namespace thermal_printing {

struct UsbPrinterDurations
{
    std::chrono::milliseconds connect {10000};
    std::chrono::milliseconds send {20000};
};

// USB printers chosen by name (advName when set, else deviceName), one link per job.
class UsbPrinterAdapter : public BasePrinterAdapter
{
    Q_OBJECT
public:
    using Durations = UsbPrinterDurations;

    explicit UsbPrinterAdapter(QObject *parent = nullptr);
    UsbPrinterAdapter(
        platform::Messenger *messenger, Durations durations, QObject *parent = nullptr);

    PrinterDiscoveryStream *discover(bool isBle) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    // True while the printer is in the connected map.
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

    static QString selectingName(const ThermalPrinter &printer);
    bool holds(const QString &printerId) const { return m_connected.contains(printerId); }

private:
    QCoro::Task<void> runDiscovery(int run);
    // Asks the library for the link; keeps no bookkeeping.
    QCoro::Task<PrintResult> openLink(ThermalPrinter printer);

    PosPrinterLibrary m_library;
    Durations m_durations;
    PrinterDiscoveryStream m_found;
    QHash<QString, ThermalPrinter> m_connected;
    int m_discoveryRun = 0;
    int m_runsStarted = 0;
};

} // namespace thermal_printing

#pragma once

#include "thermal_printing/core/printer_adapter.h"
#include "thermal_printing/platform/pos_printer_library.h"

#include <QHash>

#include <chrono>

namespace thermal_printing {

struct NetworkPrinterDurations
{
    std::chrono::milliseconds connect {5000};
};

// Raw TCP printers (port 9100 unless the record names another), one connection per job.
class NetworkPrinterAdapter : public BasePrinterAdapter
{
    Q_OBJECT
public:
    using Durations = NetworkPrinterDurations;
    static constexpr int kDefaultPort = 9100;

    explicit NetworkPrinterAdapter(QObject *parent = nullptr);
    NetworkPrinterAdapter(
        platform::Messenger *messenger, Durations durations, QObject *parent = nullptr);

    PrinterDiscoveryStream *discover(bool isBle) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    // True while the printer is in the connected map.
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

    // The record's port as a whole number, else 9100.
    static int portOf(const ThermalPrinter &printer);
    bool holds(const QString &printerId) const { return m_connected.contains(printerId); }

private:
    QCoro::Task<PrintResult> open(ThermalPrinter printer, bool keepConnection);
    QCoro::Task<void> runDiscovery(int run);

    PosPrinterLibrary m_library;
    Durations m_durations;
    PrinterDiscoveryStream m_found;
    QHash<QString, ThermalPrinter> m_connected;
    int m_discoveryRun = 0; // the running discovery's number; 0 when none runs
    int m_runsStarted = 0;
};

} // namespace thermal_printing

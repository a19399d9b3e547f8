/*
 * Declares an adapter that sends links and writes through a Bluetooth service and looks up names
 * through the printer library. The service is either the shared instance or one the adapter owns,
 * and m_service points to whichever is in use.
 */
#pragma once

#include "thermal_printing/core/printer_adapter.h"
#include "thermal_printing/platform/pos_printer_library.h"
#include "thermal_printing/platform/secure_bluetooth_service.h"

#include <QHash>

#include <chrono>

namespace thermal_printing {

// Waiting times that give the device time to get ready; a test can pass shorter ones through the
// second constructor.
struct BluetoothPrinterDurations
{
    std::chrono::milliseconds settleAfterEnable {1000};
    std::chrono::milliseconds settleAfterClassicConnect {500};
};

// Bluetooth printers, classic (serial link) or BLE, through the Bluetooth printing channel;
// one link per job.
class BluetoothPrinterAdapter : public BasePrinterAdapter
{
    Q_OBJECT
public:
    using Durations = BluetoothPrinterDurations;

    explicit BluetoothPrinterAdapter(QObject *parent = nullptr);
    BluetoothPrinterAdapter(
        platform::Messenger *messenger, Durations durations, QObject *parent = nullptr);

    // True when Bluetooth is on, or was switched on now.
    QCoro::Task<bool> ensureBluetoothEnabled();

    PrinterDiscoveryStream *discover(bool isBle) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

    // Gives the same answer as isConnected, but at once and by id.
    bool holds(const QString &printerId) const { return m_connected.contains(printerId); }

private:
    QCoro::Task<void> runDiscovery(int run, bool isBle);
    static bool isBle(const ThermalPrinter &printer)
    {
        return printer.bluetoothMode == BluetoothMode::ble;
    }

    // Stays empty when the shared service is used. It must be declared before m_service, which is
    // initialised from it.
    std::unique_ptr<SecureBluetoothService> m_ownService;
    SecureBluetoothService *m_service;
    PosPrinterLibrary m_library;
    Durations m_durations;
    PrinterDiscoveryStream m_found;
    QHash<QString, ThermalPrinter> m_connected;
    // The run whose results are still wanted, or 0 for none. m_runsStarted only grows, so a
    // stopped run's number is not handed out again.
    int m_discoveryRun = 0;
    int m_runsStarted = 0;
};

} // namespace thermal_printing

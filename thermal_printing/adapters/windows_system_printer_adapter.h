/*
 * Declares the Windows spooler transport, which tracks connected printers in a map but asks the
 * system itself when isConnected() is called.
 */
#pragma once

#include "thermal_printing/core/printer_adapter.h"

#include <QHash>

namespace thermal_printing {

// Printers installed in the system's print spooler, sent raw jobs.
class WindowsSystemPrinterAdapter : public BasePrinterAdapter
{
    Q_OBJECT
public:
    explicit WindowsSystemPrinterAdapter(QObject *parent = nullptr);

    PrinterDiscoveryStream *discover(bool isBle) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

    // Answers from the map alone, without asking the system.
    bool holds(const QString &printerId) const { return m_connected.contains(printerId); }

private:
    // Handed out by address from discover(), so listeners must not delete it.
    PrinterDiscoveryStream m_found;
    QHash<QString, ThermalPrinter> m_connected;
};

} // namespace thermal_printing

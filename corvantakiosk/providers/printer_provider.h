#pragma once

#include "platform/registry/service_registry.h"
#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace corvanta {

// The application's controller for printers: the printers found by discovery, the
// configured (connected) printers, the paper size and the kitchen-ticket flags, kept in
// observable state. The printer manager, discovery, transports and the print entry points
// arrive with printing; until then both lists stay empty and connecting reports failure.
class PrinterProvider : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(int connectedPrinterCount READ connectedPrinterCount NOTIFY changed)
    Q_PROPERTY(QString firstPrinterName READ firstPrinterName NOTIFY changed)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString paperSize READ paperSizeText NOTIFY changed)
    Q_PROPERTY(bool kitchenPrintsEnabled READ kitchenPrintsEnabled NOTIFY changed)
    Q_PROPERTY(bool kotPrintEnabled READ kotPrintEnabled NOTIFY changed)
    Q_PROPERTY(bool kotPrintWithQr READ kotPrintWithQr NOTIFY changed)
public:
    static constexpr const char *kKotPrintEnabledKey = "kot_print_enabled";
    static constexpr const char *kKotPrintWithQrKey = "kot_print_with_qr";
    static constexpr const char *kPaperSizeKey = "paper_size";

    explicit PrinterProvider(QObject *parent = nullptr);

    // The registry's start hook: resets the lists and flags, loads the saved settings in
    // the background and fills the connected printers.
    void onInit() override;
    // The start-up routine's explicit initialisation, awaited right after registering.
    QCoro::Task<> init();
    QCoro::Task<> loadSavedSettings();
    QCoro::Task<> loadPaperSize();
    QCoro::Task<> loadKotPrintSettings();
    QCoro::Task<> loadKitchenPrintSettings();
    // Connects a printer; every failure comes back as a result, never raised.
    QCoro::Task<thermal_printing::PrintResult> connectPrinter(
        thermal_printing::ThermalPrinter printer);
    void logPrinterStatus() const;

    QList<thermal_printing::ThermalPrinter> connectedPrinters() const
    {
        return m_connectedPrinters;
    }
    QList<thermal_printing::ThermalPrinter> discoveredPrinters() const
    {
        return m_discoveredPrinters;
    }
    int connectedPrinterCount() const { return int(m_connectedPrinters.size()); }
    QString firstPrinterName() const;
    bool isDiscovering() const { return m_isDiscovering; }
    QString statusMessage() const { return m_statusMessage; }
    thermal_printing::PaperSize paperSize() const { return m_paperSize; }
    QString paperSizeText() const { return thermal_printing::paperSizeText(m_paperSize); }
    bool kitchenPrintsEnabled() const { return m_kitchenPrintsEnabled; }
    bool kotPrintEnabled() const { return m_kotPrintEnabled; }
    bool kotPrintWithQr() const { return m_kotPrintWithQr; }

signals:
    // Any change of the provider's state; the app root rebuilds on it.
    void changed();

private:
    void _resetState();
    QCoro::Task<> _saveKotPrintSettings();

    QList<thermal_printing::ThermalPrinter> m_discoveredPrinters;
    QList<thermal_printing::ThermalPrinter> m_connectedPrinters;
    bool m_isDiscovering = false;
    QString m_statusMessage;
    thermal_printing::PaperSize m_paperSize = thermal_printing::PaperSize::mm80;
    bool m_kitchenPrintsEnabled = true;
    bool m_kotPrintEnabled = true;
    bool m_kotPrintWithQr = true;
};

} // namespace corvanta

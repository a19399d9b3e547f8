#pragma once

#include "corvantakiosk/providers/printer_list_model.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/printer_event.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

namespace thermal_printing {
class PrinterManager;
}

namespace corvanta {

// The application's controller for printers: the printers found by discovery, the
// configured (connected) printers, the paper size and the kitchen-ticket flags, kept in
// observable state over the printer manager. The first configured printer receives every
// customer receipt and kitchen ticket.
class PrinterProvider : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(int connectedPrinterCount READ connectedPrinterCount NOTIFY changed)
    // The configured printers as rows, the one list the provider keeps.
    Q_PROPERTY(corvanta::PrinterListModel *printers READ printerModel CONSTANT)
    Q_PROPERTY(QString firstPrinterName READ firstPrinterName NOTIFY changed)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString paperSize READ paperSizeText NOTIFY changed)
    Q_PROPERTY(bool kitchenPrintsEnabled READ kitchenPrintsEnabled NOTIFY changed)
    Q_PROPERTY(bool kotPrintEnabled READ kotPrintEnabled NOTIFY changed)
    Q_PROPERTY(bool kotPrintWithQr READ kotPrintWithQr NOTIFY changed)
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char *kKotPrintEnabledKey = "kot_print_enabled";
    static constexpr const char *kKotPrintWithQrKey = "kot_print_with_qr";
    static constexpr const char *kPaperSizeKey = "paper_size";

    // Over the process's printer manager.
    explicit PrinterProvider(QObject *parent = nullptr);
    // Over another manager (tests).
    explicit PrinterProvider(thermal_printing::PrinterManager &manager, QObject *parent = nullptr);
    ~PrinterProvider() override;

    // The registry's start hook: initialises the manager and fills the connected printers
    // in the background.
    void onInit() override;
    // The start-up routine's explicit initialisation, awaited right after registering.
    QCoro::Task<> init();
    QCoro::Task<> loadSavedSettings();
    QCoro::Task<> loadPaperSize();
    QCoro::Task<> loadKotPrintSettings();
    QCoro::Task<> loadKitchenPrintSettings();
    void logPrinterStatus() const;

    // Printers, for the settings screens. None of the operations giving a result raises.
    QCoro::Task<> discoverPrinters(thermal_printing::PrinterConnectionType type, bool isBle);
    void addDiscoveredPrinter(const thermal_printing::ThermalPrinter &printer);
    QCoro::Task<thermal_printing::PrintResult> connectPrinter(
        thermal_printing::ThermalPrinter printer);
    QCoro::Task<> savePrinterSettings(thermal_printing::ThermalPrinter printer);
    QCoro::Task<> updatePrinterConfig(thermal_printing::ThermalPrinter printer);
    QCoro::Task<thermal_printing::PrintResult> disconnectPrinter(
        thermal_printing::ThermalPrinter printer);
    QCoro::Task<> removeConnectedPrinter(thermal_printing::ThermalPrinter printer);

    // Printing: the customer receipt and the kitchen ticket go to the first configured
    // printer; the test page to the printer given.
    QCoro::Task<thermal_printing::PrintResult> printOrderReceipt(Json receiptData);
    QCoro::Task<thermal_printing::PrintResult> printKitchenReceipt(Json kitchenData);
    QCoro::Task<thermal_printing::PrintResult> printTestReceipt(
        thermal_printing::ThermalPrinter printer);

    QList<thermal_printing::ThermalPrinter> connectedPrinters() const
    {
        return m_connected.printers();
    }
    PrinterListModel *printerModel() { return &m_connected; }
    // Makes `printers` the configured printers, in their order (the settings page reloads them
    // from the storage).
    void replaceConnectedPrinters(const QList<thermal_printing::ThermalPrinter> &printers);
    // Whether the printer answers at its address: its transport connects and closes at once.
    // Nothing is saved, configured or announced. Raises the manager's state error.
    QCoro::Task<thermal_printing::PrintResult> probePrinter(
        thermal_printing::ThermalPrinter printer);
    QList<thermal_printing::ThermalPrinter> discoveredPrinters() const
    {
        return m_discoveredPrinters;
    }
    // Checkout appends the saved printers when it finds the list empty at print time.
    void appendConnectedPrinters(const QList<thermal_printing::ThermalPrinter> &printers);
    int connectedPrinterCount() const { return m_connected.rowCount(); }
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
    QCoro::Task<> _startManager();
    void _resetState();
    QCoro::Task<> _saveKotPrintSettings();
    void _setConnectedPrinters(const QList<thermal_printing::ThermalPrinter> &printers);
    void _handlePrinterEvent(const thermal_printing::PrinterEvent &event);
    bool _isConnected(const QString &id) const;

    thermal_printing::PrinterManager &m_manager;
    bool m_subscribed = false;
    QList<thermal_printing::ThermalPrinter> m_discoveredPrinters;
    PrinterListModel m_connected;
    bool m_isDiscovering = false;
    QString m_statusMessage;
    thermal_printing::PaperSize m_paperSize = thermal_printing::PaperSize::mm80;
    bool m_kitchenPrintsEnabled = true;
    bool m_kotPrintEnabled = true;
    bool m_kotPrintWithQr = true;
};

} // namespace corvanta

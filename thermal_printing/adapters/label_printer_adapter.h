#pragma once

#include "thermal_printing/core/printer_adapter.h"

#include <QHash>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace thermal_printing {

struct LabelPrinterDurations
{
    std::chrono::milliseconds connect {5000};
    std::chrono::milliseconds write {20000};
};

// Label printers that take a label language's jobs over raw TCP, passed through unchanged.
// The connection stays open between jobs. `language` ("EPL", "ZPL") names it in messages.
class LabelPrinterAdapter : public BasePrinterAdapter
{
    Q_OBJECT
public:
    using Durations = LabelPrinterDurations;

    LabelPrinterAdapter(QString language, Durations durations, QObject *parent = nullptr);
    ~LabelPrinterAdapter() override;

    PrinterDiscoveryStream *discover(bool isBle) override;
    QCoro::Task<void> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

private:
    QCoro::Task<PrintResult> connectNetwork(ThermalPrinter printer);
    void dropSocket(const QString &printerId);

    QString m_language;
    Durations m_durations;
    PrinterDiscoveryStream m_found;
    QHash<QString, std::shared_ptr<QTcpSocket>> m_sockets;
    QHash<QString, bool> m_connected;
};

} // namespace thermal_printing

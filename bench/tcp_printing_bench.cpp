// Receipt bytes to a loopback TCP printer, one connection per job. The network transport's
// figure minus the bare socket's is what the kiosk adds to a job beyond the printer's own
// time; the aim is under 20 ms.

#include "platform/channels/method_channel.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/network_printer_adapter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

using namespace thermal_printing;

QByteArray sampleReceipt()
{
    QFile file(QStringLiteral(SAMPLE_RECEIPT));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_NetworkTransportJob(benchmark::State &state)
{
    kiosktest::PrinterEmulator printer;
    if (!printer.start()) {
        state.SkipWithError("no loopback port");
        return;
    }
    platform::Messenger messenger;
    platform::PosPrinterPlugin plugin(messenger, std::make_shared<kiosktest::UsbPrinterStub>());
    NetworkPrinterAdapter adapter(&messenger, NetworkPrinterDurations {});
    ThermalPrinter record;
    record.id = QStringLiteral("127.0.0.1");
    record.deviceName = QStringLiteral("Counter");
    record.address = QStringLiteral("127.0.0.1");
    record.port = QString::number(printer.port());
    const QByteArray receipt = sampleReceipt();
    int jobs = 0;
    for (auto _ : state) {
        const PrintResult result = kiosktest::waitFor(adapter.print(record, receipt));
        if (!result.success) {
            state.SkipWithError(qPrintable(result.message));
            break;
        }
        printer.waitForClosedConnections(++jobs);
    }
    state.SetBytesProcessed(state.iterations() * receipt.size());
    state.counters["jobs/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareSocketJob(benchmark::State &state)
{
    kiosktest::PrinterEmulator printer;
    if (!printer.start()) {
        state.SkipWithError("no loopback port");
        return;
    }
    const QByteArray receipt = sampleReceipt();
    int jobs = 0;
    for (auto _ : state) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), printer.port());
        if (!socket.waitForConnected(5000)) {
            state.SkipWithError("connect failed");
            break;
        }
        socket.write(receipt);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) { }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
        printer.waitForClosedConnections(++jobs);
    }
    state.SetBytesProcessed(state.iterations() * receipt.size());
    state.counters["jobs/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_NetworkTransportJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSocketJob)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

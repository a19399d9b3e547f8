// Receipt bytes to a loopback TCP printer, one connection per job. The network transport's
// figure minus the bare socket's is what the kiosk adds to a job beyond the printer's own
// time; the aim is under 20 ms.

#include "bench_main.h"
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

// The receipt's bytes; empty (and the benchmark skipped with an error) when the file is
// missing or empty.
QByteArray sampleReceipt(benchmark::State &state)
{
    QFile file(QStringLiteral(SAMPLE_RECEIPT));
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.isEmpty())
        state.SkipWithError("no receipt in " SAMPLE_RECEIPT);
    return bytes;
}

// Times a whole job through the adapter, from the print call until the emulated printer has seen
// the connection close.
void BM_NetworkTransportJob(benchmark::State &state)
{
    kiosktest::PrinterEmulator printer;
    if (!printer.start()) {
        state.SkipWithError("no loopback port");
        return;
    }
    // Shared by the plugin and the adapter, which both get a reference or pointer to it; being
    // declared before them, it is destroyed after them.
    platform::Messenger messenger;
    platform::PosPrinterPlugin plugin(messenger, std::make_shared<kiosktest::UsbPrinterStub>());
    NetworkPrinterAdapter adapter(&messenger, NetworkPrinterDurations {});
    ThermalPrinter record;
    record.id = QStringLiteral("127.0.0.1");
    record.deviceName = QStringLiteral("Counter");
    record.address = QStringLiteral("127.0.0.1");
    // The port is read from the running emulator, so start() has to succeed before the record is
    // filled in.
    record.port = QString::number(printer.port());
    const QByteArray receipt = sampleReceipt(state);
    if (receipt.isEmpty())
        return;
    int jobs = 0;
    for (auto _ : state) {
        const PrintResult result = kiosktest::waitFor(adapter.print(record, receipt));
        if (!result.success) {
            state.SkipWithError(qPrintable(result.message));
            break;
        }
        // The count is cumulative over the run: the first job waits for 1 closed connection, the
        // second for 2. A new job therefore starts only after the previous one has ended at the
        // printer.
        if (!printer.waitForClosedConnections(++jobs)) {
            state.SkipWithError("the printer did not see the job end");
            break;
        }
    }
    // Every job sends the same receipt, so the total is a plain product: 10 jobs of 4000 bytes
    // count as 40000.
    state.SetBytesProcessed(state.iterations() * receipt.size());
    state.counters["jobs/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline: the same receipt, emulator and end condition as the transport's job, but with a
// plain socket, so that the difference between the figures comes from the transport.
void BM_BareSocketJob(benchmark::State &state)
{
    kiosktest::PrinterEmulator printer;
    if (!printer.start()) {
        state.SkipWithError("no loopback port");
        return;
    }
    const QByteArray receipt = sampleReceipt(state);
    if (receipt.isEmpty())
        return;
    int jobs = 0;
    for (auto _ : state) {
        // Created inside the loop because each job is to pay for its own connection.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), printer.port());
        if (!socket.waitForConnected(5000)) {
            state.SkipWithError("connect failed");
            break;
        }
        socket.write(receipt);
        // write() only queues the bytes; this pushes them out. A timeout or socket error makes
        // waitForBytesWritten return false, which ends the loop even with bytes left.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) { }
        socket.disconnectFromHost();
        // With nothing left to send, the socket may already be unconnected here, and waiting for a
        // disconnect is not valid in that state.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
        if (!printer.waitForClosedConnections(++jobs)) {
            state.SkipWithError("the printer did not see the job end");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * receipt.size());
    state.counters["jobs/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall-clock time is used because a job largely waits on the connection, and CPU time would leave
// that waiting out.
BENCHMARK(BM_NetworkTransportJob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kioskbench::once);
BENCHMARK(BM_BareSocketJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(kioskbench::once);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The result is kept so that Shutdown can run before the program returns it.
    const int code = kioskbench::runSpecified();
    benchmark::Shutdown();
    return code;
}

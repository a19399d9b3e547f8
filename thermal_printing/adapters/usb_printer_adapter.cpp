/*
 * Finds USB printers by name through PosPrinterLibrary and sends each job over a link asked for
 * just before the bytes. Discovery pushes the found names into m_found, and a run number tells a
 * current run from a stopped one. connect() and print() share openLink(), which talks to the
 * library, while the callers keep the map that isConnected() reads. The coroutines can outlive the
 * adapter, so those that touch members after an await first test a QPointer to it.
 */
#include "thermal_printing/adapters/usb_printer_adapter.h"

#include "thermal_printing/platform/await_within.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace thermal_printing {

namespace {

// std::exception::what() gives plain bytes; they are read as UTF-8 so that accented system
// messages survive.
QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// A failure of the library's send, told apart from the other failures of a job.
struct SendError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

// Delegates with a null messenger and the default limits: 10000 ms to connect and 20000 ms to
// send.
UsbPrinterAdapter::UsbPrinterAdapter(QObject *parent)
    : UsbPrinterAdapter(nullptr, Durations {}, parent)
{ }

UsbPrinterAdapter::UsbPrinterAdapter(
    platform::Messenger *messenger, Durations durations, QObject *parent)
    : BasePrinterAdapter(parent)
    , m_library(messenger)
    , m_durations(durations)
{ }

QString UsbPrinterAdapter::selectingName(const ThermalPrinter &printer)
{
    return printer.advName ? *printer.advName : printer.deviceName;
}

// Run numbers come from a counter that stopDiscovery() never resets. If run 1 is stopped and a new
// one starts, the new one is 2, so a late answer to run 1 no longer matches and is dropped.
// Counting up from m_discoveryRun itself would hand out 1 again.
PrinterDiscoveryStream *UsbPrinterAdapter::discover(bool)
{
    m_discoveryRun = ++m_runsStarted;
    runDiscovery(m_discoveryRun);
    return &m_found;
}

QCoro::Task<void> UsbPrinterAdapter::runDiscovery(int run)
{
    QPointer<UsbPrinterAdapter> self(this);
    QStringList names;
    try {
        names = co_await m_library.usbPrinters();
    } catch (const std::exception &error) {
        // self is tested first because m_discoveryRun is a member and may be gone after the await.
        if (self && m_discoveryRun == run)
            m_found.addError(errorText(error));
        co_return;
    }
    for (const QString &name : names) {
        // Tested for every name, since a listener called by add() may stop the discovery or delete
        // the adapter.
        if (!self || m_discoveryRun != run)
            co_return; // stopped meanwhile
        ThermalPrinter printer;
        printer.id = ThermalPrinter::generateId(name, PrinterConnectionType::usb);
        printer.deviceName = name;
        printer.advName = name;
        printer.connectionType = PrinterConnectionType::usb;
        m_found.add(printer);
    }
}

QCoro::Task<void> UsbPrinterAdapter::stopDiscovery()
{
    m_discoveryRun = 0;
    co_return;
}

QCoro::Task<PrintResult> UsbPrinterAdapter::connect(ThermalPrinter printer)
{
    QPointer<UsbPrinterAdapter> self(this);
    const PrintResult result = co_await openLink(printer);
    if (result.success && self)
        m_connected.insert(printer.id, connectedCopy(printer));
    co_return result;
}

// Touches no member once the await is over, so it needs no QPointer. Library exceptions become a
// failed result here, which lets callers look only at success.
QCoro::Task<PrintResult> UsbPrinterAdapter::openLink(ThermalPrinter printer)
{
    try {
        const bool connected = co_await m_library.connectUsb(selectingName(printer));
        if (!connected) {
            co_return PrintResult::error(QStringLiteral(
                "USB device not found. Ensure the printer is connected and powered on."));
        }
        co_return PrintResult::ok(QStringLiteral("Connected to USB printer ") + printer.deviceName);
    } catch (const std::exception &error) {
        co_return PrintResult::error(QStringLiteral("USB connection error: ") + errorText(error));
    }
}

QCoro::Task<PrintResult> UsbPrinterAdapter::disconnect(ThermalPrinter printer)
{
    // Removing an id that is not in the map does nothing, so a repeated disconnect succeeds too.
    m_connected.remove(printer.id);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from USB printer ") + printer.deviceName);
}

QCoro::Task<PrintResult> UsbPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    QPointer<UsbPrinterAdapter> self(this);
    // Copied up front because the send limit is still read after the last await, when the adapter
    // may no longer exist.
    const Durations durations = m_durations;
    try {
        const std::optional<PrintResult> connected
            = co_await awaitWithin(openLink(printer), durations.connect);
        // No value means that the connect limit ran out; a refused link arrives as a result with
        // its own message.
        const PrintResult connectResult = connected.value_or(PrintResult::error(QStringLiteral(
            "USB connection timed out. Ensure the printer is on and USB permission was granted.")));
        if (!connectResult.success)
            co_return PrintResult::error(
                QStringLiteral("Failed to connect: ") + connectResult.message);
        if (!self)
            co_return PrintResult::error(QStringLiteral("USB print failed"));
        // A connect that answers after its deadline never puts the printer in the map.
        m_connected.insert(printer.id, connectedCopy(printer));

        bool sent = false;
        try {
            const std::optional<bool> answer
                = co_await awaitWithin(m_library.sendUsb(bytes), durations.send);
            if (!answer)
                qWarning() << "[UsbPrinterAdapter] Send timed out after" << durations.send.count()
                           << "ms";
            sent = answer.value_or(false);
        } catch (const std::exception &error) {
            // Rethrown under its own type so that the outer handlers can tell the stage: "busy"
            // from the send ends as "USB send error: busy", from elsewhere as "USB print error:
            // busy".
            throw SendError(error.what());
        }
        // The entry lasts for this job only; each return after the insert removes it while the
        // adapter lives.
        if (self)
            m_connected.remove(printer.id);
        co_return sent ? PrintResult::ok(QStringLiteral("USB print completed"))
                       : PrintResult::error(QStringLiteral("USB print failed"));
    } catch (const SendError &error) {
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::error(QStringLiteral("USB send error: ") + errorText(error));
    } catch (const std::exception &error) {
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::error(QStringLiteral("USB print error: ") + errorText(error));
    }
}

QCoro::Task<bool> UsbPrinterAdapter::isConnected(ThermalPrinter printer)
{
    co_return m_connected.contains(printer.id);
}

} // namespace thermal_printing

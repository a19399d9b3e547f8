/*
 * Prints to network printers over TCP through m_library, with one connection per job. connect()
 * and print() share open(): the first closes the connection again, the second keeps it for the
 * bytes that follow. m_connected therefore says that a printer answered and has not been
 * disconnected since, not that a connection is open. Members are used after a wait only once the
 * QPointer shows that the adapter still exists.
 */
#include "thermal_printing/adapters/network_printer_adapter.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace thermal_printing {

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

NetworkPrinterAdapter::NetworkPrinterAdapter(QObject *parent)
    : NetworkPrinterAdapter(nullptr, Durations {}, parent)
{ }

NetworkPrinterAdapter::NetworkPrinterAdapter(
    platform::Messenger *messenger, Durations durations, QObject *parent)
    : BasePrinterAdapter(parent)
    , m_library(messenger)
    , m_durations(durations)
{ }

// Surrounding blanks are ignored, so " 9101 " gives 9101. A missing port or text such as "abc"
// quietly gives the default instead of an error.
int NetworkPrinterAdapter::portOf(const ThermalPrinter &printer)
{
    if (!printer.port)
        return kDefaultPort;
    bool ok = false;
    const int port = printer.port->trimmed().toInt(&ok);
    return ok ? port : kDefaultPort;
}

PrinterDiscoveryStream *NetworkPrinterAdapter::discover(bool)
{
    // Starting a new run makes the previous one stale: its number no longer equals m_discoveryRun,
    // so neither its names nor its error reach the stream.
    m_discoveryRun = ++m_runsStarted;
    runDiscovery(m_discoveryRun);
    return &m_found;
}

QCoro::Task<void> NetworkPrinterAdapter::runDiscovery(int run)
{
    QPointer<NetworkPrinterAdapter> self(this);
    QStringList names;
    try {
        names = co_await m_library.networkPrinters();
    } catch (const std::exception &error) {
        if (self && m_discoveryRun == run)
            m_found.addError(errorText(error));
        co_return;
    }
    if (!self || m_discoveryRun != run)
        co_return; // stopped meanwhile
    for (const QString &name : names) {
        ThermalPrinter printer;
        // Without an address the id is the name plus the current time in milliseconds, so it
        // differs from one discovery to the next.
        printer.id = ThermalPrinter::generateId(name, PrinterConnectionType::network);
        printer.deviceName = name;
        printer.advName = name;
        printer.connectionType = PrinterConnectionType::network;
        m_found.add(printer);
    }
}

QCoro::Task<void> NetworkPrinterAdapter::stopDiscovery()
{
    // Numbering starts at 1, so 0 fits no run. The pending lookup is not cancelled; its result is
    // discarded when it arrives.
    m_discoveryRun = 0;
    co_return;
}

QCoro::Task<PrintResult> NetworkPrinterAdapter::connect(ThermalPrinter printer)
{
    // Many printers accept one connection on their raw port: a connect outside a job only
    // proves the printer answers and does not keep the connection.
    return open(std::move(printer), false);
}

// With keepConnection set, the TCP connection is left open in m_library and the caller goes on to
// use it. Without it, the connection is closed before the printer is recorded, so an exception
// while closing leaves m_connected unchanged and returns an error.
QCoro::Task<PrintResult> NetworkPrinterAdapter::open(ThermalPrinter printer, bool keepConnection)
{
    QPointer<NetworkPrinterAdapter> self(this);
    try {
        if (!printer.address || printer.address->isEmpty())
            co_return PrintResult::error(QStringLiteral("Network printer requires IP address"));
        const bool connected
            = co_await m_library.connectTcp(*printer.address, portOf(printer), m_durations.connect);
        if (!self)
            co_return PrintResult::error(QStringLiteral("Network connection failed"));
        if (!connected)
            co_return PrintResult::error(QStringLiteral("Network connection failed"));
        if (!keepConnection)
            co_await m_library.disconnectTcp();
        // Checked a second time because closing the connection is another wait during which the
        // adapter may be destroyed.
        if (!self)
            co_return PrintResult::error(QStringLiteral("Network connection failed"));
        m_connected.insert(printer.id, connectedCopy(printer));
        co_return PrintResult::ok(
            QStringLiteral("Connected to network printer at ") + *printer.address);
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Network connection error: ") + errorText(error));
    }
}

// Only forgets the printer; no socket is touched here. It succeeds for an unknown printer too.
QCoro::Task<PrintResult> NetworkPrinterAdapter::disconnect(ThermalPrinter printer)
{
    m_connected.remove(printer.id);
    co_return PrintResult::ok(QStringLiteral("Disconnected from network printer at ")
        + printer.address.value_or(QString()));
}

QCoro::Task<PrintResult> NetworkPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    QPointer<NetworkPrinterAdapter> self(this);
    try {
        // Passes true because sendTcp takes no address and needs the connection that this call
        // leaves open.
        const PrintResult connected = co_await open(printer, true);
        if (!connected.success)
            co_return PrintResult::error(QStringLiteral("Failed to connect: ") + connected.message);
        if (!self)
            co_return PrintResult::error(QStringLiteral("Network print failed"));
        const bool sent = co_await m_library.sendTcp(bytes);
        if (!self)
            co_return PrintResult::error(QStringLiteral("Network print failed"));
        // Runs after a failed send as well, so a printer is not listed as connected once its job
        // is over. The result still depends on `sent` alone.
        co_await disconnect(printer);
        co_return sent ? PrintResult::ok(QStringLiteral("Network print completed"))
                       : PrintResult::error(QStringLiteral("Network print failed"));
    } catch (const std::exception &error) {
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::error(QStringLiteral("Network print error: ") + errorText(error));
    }
}

// Looks in the record only and sends nothing to the printer.
QCoro::Task<bool> NetworkPrinterAdapter::isConnected(ThermalPrinter printer)
{
    co_return m_connected.contains(printer.id);
}

} // namespace thermal_printing

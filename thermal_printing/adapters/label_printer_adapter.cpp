/*
 * Sends ready-made label jobs over TCP and keeps one open socket per printer id between jobs.
 * connect() must succeed before print(), which looks up the flag in m_connected and the socket in
 * m_sockets and does not connect by itself. disconnect() undoes both entries for a network
 * printer. Errors come back as PrintResult texts that carry the label language's name or the step
 * that failed.
 */
#include "thermal_printing/adapters/label_printer_adapter.h"

#include "platform/async/socket_wait.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace thermal_printing {

namespace {

// Marks failures of the connection itself, so that they get a different message from bad input. It
// derives from std::runtime_error, so its handler has to stand before the one for std::exception.
struct SocketError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

LabelPrinterAdapter::LabelPrinterAdapter(QString language, Durations durations, QObject *parent)
    : BasePrinterAdapter(parent)
    , m_language(std::move(language))
    , m_durations(durations)
{ }

// Clearing the map would not be enough to close the connections, because a waiting coroutine may
// hold its own shared_ptr to a socket. abort() closes at once and discards unsent bytes.
LabelPrinterAdapter::~LabelPrinterAdapter()
{
    for (const auto &socket : std::as_const(m_sockets))
        socket->abort();
}

PrinterDiscoveryStream *LabelPrinterAdapter::discover(bool)
{
    // Nothing to find: the stream ends once the caller has subscribed.
    QTimer::singleShot(0, this, [this]() { m_found.close(); });
    return &m_found;
}

QCoro::Task<void> LabelPrinterAdapter::stopDiscovery()
{
    co_return;
}

// take() removes the entry and returns it, or returns null for an unknown id, in which case
// nothing happens.
void LabelPrinterAdapter::dropSocket(const QString &printerId)
{
    if (const std::shared_ptr<QTcpSocket> socket = m_sockets.take(printerId))
        socket->abort();
}

QCoro::Task<PrintResult> LabelPrinterAdapter::connect(ThermalPrinter printer)
{
    try {
        switch (printer.connectionType) {
        case PrinterConnectionType::network:
            co_return co_await connectNetwork(printer);
        case PrinterConnectionType::usb:
            m_connected.insert(printer.id, true);
            co_return PrintResult::ok(m_language + QStringLiteral(" printer connected via USB"));
        case PrinterConnectionType::bluetooth:
            m_connected.insert(printer.id, true);
            co_return PrintResult::ok(
                m_language + QStringLiteral(" printer connected via Bluetooth"));
        // Listed by name rather than under a default label, so a compiler can warn when a new
        // connection type is not handled here.
        case PrinterConnectionType::windowsSystem:
            break;
        }
        co_return PrintResult::error(QStringLiteral("Unsupported connection type for ") + m_language
            + QStringLiteral(" printer"));
    } catch (const std::exception &error) {
        co_return PrintResult::error(QStringLiteral("Failed to connect to ") + m_language
            + QStringLiteral(" printer: ") + QString::fromUtf8(error.what()));
    }
}

// Reads the port from the address text: "host:9101" connects to port 9101, and "host" alone to
// 9100. The printer's separate port field is not used. The maps change only after the connection
// stands, so a failed attempt leaves an earlier socket and its flag in place.
QCoro::Task<PrintResult> LabelPrinterAdapter::connectNetwork(ThermalPrinter printer)
{
    QPointer<LabelPrinterAdapter> self(this);
    try {
        if (!printer.address)
            co_return PrintResult::error(QStringLiteral("Network printer address is required"));
        const QStringList parts = printer.address->split(QLatin1Char(':'));
        const QString host = parts.value(0);
        int port = 9100;
        if (parts.size() > 1) {
            bool ok = false;
            port = parts[1].toInt(&ok);
            // The upper limit keeps the cast to quint16 exact; 65536 would wrap round to 0. The
            // exception ends in the general handler, giving "Failed to connect: Invalid port
            // number: ...".
            if (!ok || port <= 0 || port > 65535)
                throw std::invalid_argument("Invalid port number: " + parts[1].toStdString());
        }
        auto socket = std::make_shared<QTcpSocket>();
        socket->connectToHost(host, static_cast<quint16>(port));
        auto connecting = platform::connectedWithin(
            QPointer<QTcpSocket>(socket.get()), static_cast<int>(m_durations.connect.count()));
        const bool connected = co_await connecting;
        if (!connected) {
            // A socket that is back in the unconnected state has failed and knows why; any other
            // state means the time ran out. The reason must be read before abort() resets the
            // state.
            const QString reason = socket->state() == QAbstractSocket::UnconnectedState
                ? socket->errorString()
                : QStringLiteral("Connection timed out");
            socket->abort();
            throw SocketError(reason.toStdString());
        }
        if (!self)
            co_return PrintResult::error(QStringLiteral("Network connection failed: closed"));
        // Closes an earlier socket for this id explicitly, since overwriting the map entry would
        // not end a connection that a running job still holds.
        dropSocket(printer.id);
        m_sockets.insert(printer.id, socket);
        m_connected.insert(printer.id, true);
        co_return PrintResult::ok(QStringLiteral("Connected to ") + m_language
            + QStringLiteral(" printer at ") + host + QLatin1Char(':') + QString::number(port));
    } catch (const SocketError &error) {
        co_return PrintResult::error(
            QStringLiteral("Network connection failed: ") + QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Failed to connect: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<PrintResult> LabelPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    try {
        if (!m_connected.value(printer.id, false))
            co_return PrintResult::error(QStringLiteral("Printer not connected"));
        if (printer.connectionType != PrinterConnectionType::network)
            co_return PrintResult::error(
                QStringLiteral("Print method not implemented for this connection type"));
        // This copy keeps the socket object alive across the waits below, even if disconnect()
        // removes it from the map meanwhile.
        const std::shared_ptr<QTcpSocket> socket = m_sockets.value(printer.id);
        if (!socket)
            co_return PrintResult::error(QStringLiteral("Network socket not found"));
        // The job's bytes are written and flushed; the connection stays open for the next.
        const QDeadlineTimer deadline(m_durations.write);
        QString failure;
        // write() only puts the bytes into the socket's buffer and returns how many it took. The
        // loop below waits until the buffer has been emptied.
        if (socket->state() != QAbstractSocket::ConnectedState
            || socket->write(bytes) != bytes.size())
            failure = socket->errorString();
        while (failure.isEmpty() && socket->bytesToWrite() > 0) {
            // The deadline covers the whole job and not each wait. With the default of 20000 ms, a
            // first wait of 5000 ms leaves at most 15000 ms for the next.
            const qint64 left = deadline.remainingTime();
            if (left <= 0) {
                failure = QStringLiteral("Write timed out");
                break;
            }
            const std::optional<qint64> wrote
                = co_await qCoro(socket.get()).waitForBytesWritten(static_cast<int>(left));
            // No result while still connected is not treated as a failure here: the loop goes
            // round again, and the deadline check ends it if the time is used up.
            if (!wrote && socket->state() != QAbstractSocket::ConnectedState)
                failure = socket->errorString();
        }
        if (!failure.isEmpty())
            co_return PrintResult::error(QStringLiteral("Network print failed: ") + failure);
        co_return PrintResult::ok(
            QStringLiteral("Print job sent to ") + m_language + QStringLiteral(" printer"));
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Print failed: ") + QString::fromUtf8(error.what()));
    }
}

// Stores false instead of removing the entry; value(id, false) reads both alike. Calling it for an
// unknown or already disconnected printer also succeeds.
QCoro::Task<PrintResult> LabelPrinterAdapter::disconnect(ThermalPrinter printer)
{
    if (printer.connectionType == PrinterConnectionType::network)
        dropSocket(printer.id);
    m_connected.insert(printer.id, false);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from ") + m_language + QStringLiteral(" printer"));
}

QCoro::Task<bool> LabelPrinterAdapter::isConnected(ThermalPrinter printer)
{
    co_return m_connected.value(printer.id, false);
}

} // namespace thermal_printing

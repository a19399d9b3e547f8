/*
 * Carries print jobs from the application to a USB printer backend or over a TCP socket. handle()
 * checks the arguments and passes the work on; ordinary transport failures come back as false,
 * while malformed data and unknown methods raise exceptions. For TCP the order is connect, then
 * send: connectTcp() leaves the socket in m_tcp, and sendTcp() takes it out and closes it, so each
 * job needs a new connect.
 */
#include "platform/plugins/pos_printer_plugin.h"

#include "platform/async/socket_wait.h"
#include "platform/plugins/usblp_printer_backend.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QDeadlineTimer>

namespace platform {

namespace {

// Arguments that are not a map give an empty one, so their values read as missing.
QVariantMap argumentsOf(const MethodCall &call)
{
    return call.arguments.toMap();
}

QByteArray bytesArgument(const MethodCall &call)
{
    const QVariant data = argumentsOf(call).value(QStringLiteral("data"));
    // The type is compared exactly because toByteArray() would also convert a text or a number and
    // print it.
    if (data.metaType().id() != QMetaType::QByteArray)
        throw PlatformException(
            QStringLiteral("bad_arguments"), QStringLiteral("Expected bytes \"data\""));
    return data.toByteArray();
}

} // namespace

PosPrinterPlugin::PosPrinterPlugin(
    Messenger &messenger, std::shared_ptr<UsbPrinterBackend> usb, Durations durations)
    : m_messenger(messenger)
    , m_usb(usb ? std::move(usb) : std::make_shared<UsblpPrinterBackend>())
    , m_durations(durations)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

PosPrinterPlugin::~PosPrinterPlugin()
{
    // New calls are cut off first, then both links are closed.
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
    dropTcp();
    m_usb->close();
}

QCoro::Task<QVariant> PosPrinterPlugin::handle(MethodCall call)
{
    const QString &method = call.method;
    if (method == QLatin1String("getUsbPrinters"))
        co_return QVariant(m_usb->listPrinters());
    if (method == QLatin1String("discoverNetwork"))
        co_return QVariant(QStringList());
    if (method == QLatin1String("connectUsb")) {
        const QString name = argumentsOf(call).value(QStringLiteral("name")).toString();
        // This copy keeps the backend alive in the coroutine while it waits, whatever happens to
        // m_usb.
        std::shared_ptr<UsbPrinterBackend> usb = m_usb;
        co_return QVariant(co_await usb->open(name));
    }
    if (method == QLatin1String("sendUsb")) {
        const QByteArray bytes = bytesArgument(call);
        std::shared_ptr<UsbPrinterBackend> usb = m_usb;
        co_return QVariant(co_await usb->write(bytes));
    }
    if (method == QLatin1String("disconnectUsb")) {
        m_usb->close();
        co_return QVariant(true);
    }
    if (method == QLatin1String("connectTcp")) {
        const QVariantMap args = argumentsOf(call);
        const QString address = args.value(QStringLiteral("address")).toString();
        bool portOk = false;
        const int port = args.value(QStringLiteral("port")).toInt(&portOk);
        const int timeoutMs = args.value(QStringLiteral("timeoutMs"), 5000).toInt();
        // Checked before connectTcp(), so a bad request leaves the kept connection alone. Without
        // the upper limit, port 70000 would be cut to 16 bits and become 4464.
        if (address.isEmpty() || !portOk || port <= 0 || port > 65535)
            co_return QVariant(false);
        co_return QVariant(co_await connectTcp(address, port, timeoutMs));
    }
    if (method == QLatin1String("sendTcp"))
        co_return QVariant(co_await sendTcp(bytesArgument(call)));
    if (method == QLatin1String("disconnectTcp")) {
        dropTcp();
        co_return QVariant(true);
    }
    throw MethodNotImplemented();
}

QCoro::Task<bool> PosPrinterPlugin::connectTcp(QString address, int port, int timeoutMs)
{
    // Many receipt printers accept a single connection on their raw port: the connection
    // kept before is closed rather than left open beside the new one.
    dropTcp();
    auto socket = std::make_unique<QTcpSocket>();
    QPointer<QTcpSocket> guard = socket.get();
    socket->connectToHost(address, static_cast<quint16>(port));
    // Kept before the wait begins, so that a disconnect or a newer connect can find this attempt
    // and abort it.
    m_tcp = std::move(socket);
    auto connecting = connectedWithin(guard, timeoutMs);
    const bool connected = co_await connecting;
    if (!guard)
        co_return false; // replaced meanwhile
    if (!connected) {
        // A newer connect may already have put its own socket in m_tcp; a failed older attempt
        // must not drop that one.
        if (m_tcp.get() == guard)
            dropTcp();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PosPrinterPlugin::sendTcp(QByteArray bytes)
{
    if (!m_tcp || m_tcp->state() != QAbstractSocket::ConnectedState) {
        dropTcp();
        co_return false;
    }
    // The send takes the kept connection over: whatever happens, it is closed afterwards.
    std::unique_ptr<QTcpSocket> socket = std::move(m_tcp);
    // m_tcp is empty from here on: a second send during this one answers false, and a disconnect
    // or connect does not touch this job.
    QTcpSocket *raw = socket.get();
    // One deadline covers both writing and closing: with the default 20 seconds, a write that
    // takes 18 leaves about 2 for the close.
    const QDeadlineTimer deadline(m_durations.tcpSend);
    bool ok = raw->write(bytes) == bytes.size();
    // write() only fills the socket's buffer, so the loop waits until the buffer is empty,
    // checking time and connection before every wait.
    while (ok && raw->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || raw->state() != QAbstractSocket::ConnectedState) {
            ok = false;
            break;
        }
        co_await qCoro(raw).waitForBytesWritten(static_cast<int>(left));
    }
    if (ok) {
        raw->disconnectFromHost();
        // The socket may have closed at once, and then there is no disconnect left to wait for.
        if (raw->state() != QAbstractSocket::UnconnectedState) {
            const qint64 left = std::max<qint64>(1, deadline.remainingTime());
            co_await qCoro(raw).waitForDisconnected(static_cast<int>(left));
        }
        // UnknownSocketError is the value a socket holds before any error occurs; a printer that
        // closes its own end after the job also counts as success.
        ok = raw->error() == QAbstractSocket::UnknownSocketError
            || raw->error() == QAbstractSocket::RemoteHostClosedError;
    }
    raw->abort();
    co_return ok;
}

void PosPrinterPlugin::dropTcp()
{
    if (!m_tcp)
        return;
    // abort() closes at once and discards bytes not yet written.
    m_tcp->abort();
    // Disposed of on a later turn: a wait on it may still be on the stack.
    m_tcp.release()->deleteLater();
}

} // namespace platform

/*
 * Emulates a network printer with raw sockets for the failure modes and a QTcpServer for the
 * accepting one. start() first stops what was running, binds a loopback port, then either closes
 * the socket, leaves it listening unread, or hands it to the server. In accept mode, signals
 * append incoming bytes to a shared record per connection, and jobs() and the counters read those
 * records. Accepting and reading depend on the Qt event loop running in the emulator's thread.
 * Records survive stop(), so results can still be read afterwards, and a later start adds to them.
 */
#include "support/printer_emulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiosktest {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A TCP socket bound to a loopback port (a free one for 0); -1 on failure.
int boundSocket(quint16 &port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before listen() so that the connections the kernel completes on this socket inherit the
    // small buffer.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // A fixed port may have been used moments ago, and connections lingering in TIME_WAIT would
    // otherwise make bind() fail. A port chosen by the system does not need this.
    if (port != 0) {
        const int reuse = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    // getsockname() has replaced the requested address with the bound one, so a request for port 0
    // comes back to the caller as the real number, in host byte order.
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

PrinterEmulator::PrinterEmulator(QObject *parent)
    : QObject(parent)
{ }

PrinterEmulator::~PrinterEmulator()
{
    stop();
}

bool PrinterEmulator::startOn(quint16 port)
{
    // Port 0 would mean "pick one" further down, which contradicts asking for a particular port.
    if (port == 0)
        return false;
    return start(Mode::accept, port);
}

bool PrinterEmulator::start(Mode mode)
{
    return start(mode, 0);
}

bool PrinterEmulator::start(Mode mode, quint16 port)
{
    stop();
    m_mode = mode;
    m_port = port;
    // Passed by reference: m_port goes in as the requested port and comes out as the bound one,
    // which port() then reports even in refuse mode.
    const int fd = boundSocket(m_port, mode == Mode::stall ? 2048 : 0);
    if (fd < 0)
        return false;
    switch (mode) {
    case Mode::refuse:
        // The port was free a moment ago and nothing listens on it now.
        ::close(fd);
        return true;
    case Mode::neverAccept: {
        // An accept queue of one place, taken by a connection nobody accepts: the kernel
        // drops every further handshake, so a client's connect waits until it gives up.
        if (::listen(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
        // Both descriptors are stored before the connect is tried, so stop() closes them even if
        // this mode fails to set up.
        m_listenFd = fd;
        m_fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(m_port);
        return m_fillerFd >= 0
            && ::connect(m_fillerFd, reinterpret_cast<const sockaddr *>(&address), sizeof address)
            == 0;
    }
    case Mode::stall:
        // Connections complete in the kernel but are never accepted, so nothing is read.
        if (::listen(fd, 16) != 0) {
            ::close(fd);
            return false;
        }
        m_listenFd = fd;
        return true;
    case Mode::accept:
        break;
    }
    if (::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    m_server = std::make_unique<QTcpServer>();
    // On success the server owns the descriptor and closes it itself. m_listenFd stays -1 in this
    // mode so that stop() does not close the same number twice.
    if (!m_server->setSocketDescriptor(fd)) {
        ::close(fd);
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QTcpServer::newConnection, this, &PrinterEmulator::acceptPending);
    return true;
}

void PrinterEmulator::stop()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    for (const auto &connection : std::as_const(m_connections)) {
        if (connection->socket) {
            // abort() can emit disconnected at once, and that handler still reads through
            // connection->socket. The pointer may therefore be cleared only afterwards.
            // deleteLater() leaves the socket alive until control returns to the event loop.
            connection->socket->abort();
            connection->socket->deleteLater();
            connection->socket = nullptr;
        }
    }
    if (m_fillerFd >= 0)
        ::close(m_fillerFd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_fillerFd = -1;
    m_listenFd = -1;
}

void PrinterEmulator::acceptPending()
{
    // One newConnection signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Pending sockets belong to the server, which would delete them with itself. Reparenting
        // lets stop() drop the server first and then end each connection.
        socket->setParent(this);
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this,
            [connection]() { connection->bytes += connection->socket->readAll(); });
        // The position in m_connections stays valid for the signal because records are only ever
        // appended.
        const int index = int(m_connections.size()) - 1;
        connect(socket, &QTcpSocket::disconnected, this, [this, connection, index]() {
            // Collects bytes still buffered before the record is marked closed, so a listener of
            // jobFinished sees the complete job.
            connection->bytes += connection->socket->readAll();
            connection->closed = true;
            emit jobFinished(index);
        });
    }
}

QList<QByteArray> PrinterEmulator::jobs() const
{
    QList<QByteArray> result;
    for (const auto &connection : m_connections)
        result.append(connection->bytes);
    return result;
}

int PrinterEmulator::closedConnections() const
{
    int closed = 0;
    for (const auto &connection : m_connections)
        closed += connection->closed ? 1 : 0;
    return closed;
}

int PrinterEmulator::openConnections() const
{
    return connectionCount() - closedConnections();
}

// The count covers the emulator's whole life, not just the time since this call: after two
// finished jobs, waiting for a third means passing 3. If enough have closed already, it returns
// true without looking at the deadline.
bool PrinterEmulator::waitForClosedConnections(int count, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    while (closedConnections() < count) {
        if (timer.hasExpired())
            return false;
        // The handlers that set `closed` run from this thread's event loop, so simply sleeping
        // here would never see a change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace kiosktest

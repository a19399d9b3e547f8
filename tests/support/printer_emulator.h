#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <memory>

class QTcpSocket;

namespace kiosktest {

// A raw-port receipt printer on 127.0.0.1 that records the bytes of each connection.
// Modes: `accept` reads everything; `refuse` has nothing listening, so a connect is refused;
// `neverAccept` keeps its accept queue full, so a connect neither succeeds nor fails;
// `stall` completes the connection but never reads, with a small receive buffer, so a large
// job's write blocks.
class PrinterEmulator : public QObject
{
    Q_OBJECT
public:
    enum class Mode { accept, refuse, neverAccept, stall };

    explicit PrinterEmulator(QObject *parent = nullptr);
    ~PrinterEmulator() override;

    // Listens on a free loopback port; false when no port could be had.
    bool start(Mode mode = Mode::accept);
    // Accepts on the given loopback port; false when it is taken.
    bool startOn(quint16 port);
    void stop();
    quint16 port() const { return m_port; }
    Mode mode() const { return m_mode; }

    // Bytes received, one entry per accepted connection, in order of arrival.
    QList<QByteArray> jobs() const;
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    // Connections the printer still holds open.
    int openConnections() const;
    // Runs the event loop until `count` connections have been closed by the sender.
    bool waitForClosedConnections(
        int count, std::chrono::milliseconds deadline = std::chrono::seconds(5));

signals:
    // The sender closed connection `index`; its bytes are jobs().at(index).
    void jobFinished(int index);

private:
    struct Connection
    {
        QTcpSocket *socket = nullptr; // owned by the emulator through its parent
        QByteArray bytes;
        bool closed = false;
    };

    bool start(Mode mode, quint16 port);
    void acceptPending();
    int closedConnections() const;

    Mode m_mode = Mode::accept;
    quint16 m_port = 0;
    int m_listenFd = -1;
    int m_fillerFd = -1;
    std::unique_ptr<QTcpServer> m_server;
    QList<std::shared_ptr<Connection>> m_connections;
};

} // namespace kiosktest

/*
 * Serves canned HTTP replies over a real socket. A test registers replies by path, builds the
 * address from the port in use and later reads the hit counts. Connections and reads are handled
 * through Qt signals, so nothing is answered unless the event loop runs.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP/1.1 server on 127.0.0.1 for picture downloads: each path answers with a status
// and a body, or never answers ("hang"). Counts the requests per path.
class LoopbackServer : public QObject
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        bool hang = false;
    };

    LoopbackServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
        // Port 0 lets the system pick a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    void route(const QByteArray &path, Reply reply) { m_routes.insert(path, reply); }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }
    int hits(const QByteArray &path) const { return m_hits.value(path); }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request may arrive in pieces, so its bytes gather per socket until the blank line that
        // ends the headers.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /a.png HTTP/1.1" gives "/a.png", so paths passed to route() need the leading slash.
        const QByteArray path = buffer.split(' ').value(1);
        m_buffers.remove(socket);
        ++m_hits[path];
        const Reply reply = m_routes.value(path, Reply {404, "not found"});
        // The hit is already counted; the socket stays open and the client waits.
        if (reply.hang)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n"
            + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n"
            + "Connection: close\r\n\r\n" + reply.body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_routes;
    QHash<QByteArray, int> m_hits;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

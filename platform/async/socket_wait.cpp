/*
 * Sleeps on a single-shot timer that the socket's signals cut short, then judges by the socket's
 * state.
 */
#include "platform/async/socket_wait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace platform {

QCoro::Task<bool> connectedWithin(QPointer<QTcpSocket> socket, int timeoutMs)
{
    if (!socket)
        co_return false;
    if (socket->state() == QAbstractSocket::ConnectingState
        || socket->state() == QAbstractSocket::HostLookupState) {
        QTimer wake;
        wake.setSingleShot(true);
        // Restarting at 0 ends the wait from the event loop, outside the socket's signal.
        QObject::connect(
            socket.data(), &QAbstractSocket::connected, &wake, [&wake]() { wake.start(0); });
        QObject::connect(
            socket.data(), &QAbstractSocket::errorOccurred, &wake, [&wake]() { wake.start(0); });
        wake.start(timeoutMs);
        co_await qCoro(&wake).waitForTimeout();
    }
    // Tested again: the socket may have been deleted during the wait.
    co_return socket && socket->state() == QAbstractSocket::ConnectedState;
}

} // namespace platform

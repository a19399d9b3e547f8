#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTcpSocket>

namespace platform {

// Waits until the socket is connected, has failed (a refusal ends the wait at once) or the
// time is up; true when it is connected. A socket deleted meanwhile counts as not connected.
QCoro::Task<bool> connectedWithin(QPointer<QTcpSocket> socket, int timeoutMs);

} // namespace platform

#pragma once

#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace platform {

// The application's side of the connectivity plugin. checkConnectivity() asks the native side
// over the "connectivity" channel for the kinds of connection that are up: "wifi",
// "ethernet", "mobile", "vpn", "other", or just "none". The native side reports changes by
// calling back over "connectivity/changes"; every live client then emits connectivityChanged.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "connectivity";
    static constexpr const char *kChangesChannel = "connectivity/changes";

    explicit Connectivity(Messenger *messenger = nullptr, QObject *parent = nullptr);
    ~Connectivity() override;

    QCoro::Task<QStringList> checkConnectivity();

    // True when the list names any connection at all.
    static bool isConnected(const QStringList &kinds);

signals:
    void connectivityChanged(const QStringList &kinds);

private:
    MethodChannel m_channel;
};

} // namespace platform

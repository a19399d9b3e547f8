#pragma once

#include "platform/channels/method_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace thermal_printing {

// Client of the Bluetooth printing channel. Every call answers true or false: an absent
// answer, an error of the native side and a channel without any native side all give false.
class SecureBluetoothService
{
public:
    static constexpr const char *kChannel = "com.tavoni.thermal_printing/bluetooth";

    explicit SecureBluetoothService(platform::Messenger *messenger = nullptr);
    // The one instance of the process, made on first use.
    static SecureBluetoothService &instance();

    QCoro::Task<bool> isBluetoothEnabled() const;
    QCoro::Task<bool> enableBluetooth() const;
    QCoro::Task<bool> connectClassic(QString address) const;
    QCoro::Task<bool> connectBle(QString address) const;
    // In pieces of 512 bytes 10 ms apart, 200 ms after the last.
    QCoro::Task<bool> writeClassic(QByteArray data) const;
    // In pieces of 20 bytes 20 ms apart.
    QCoro::Task<bool> writeBle(QString address, QByteArray data) const;
    QCoro::Task<bool> disconnectClassic() const;
    QCoro::Task<bool> disconnectBle(std::optional<QString> address) const;

private:
    QCoro::Task<bool> ask(QString method, QVariant arguments) const;

    platform::MethodChannel m_channel;
};

} // namespace thermal_printing

#pragma once

#include "platform/channels/method_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>

namespace thermal_printing {

// The application's side of the POS printer transport for USB and TCP printers. Its native
// side keeps one TCP connection and one USB link at a time. Every call answers true or false;
// a channel without a native side raises platform::MissingPluginException.
class PosPrinterLibrary
{
public:
    static constexpr const char *kChannel = "com.tavoni.pos_printer";

    explicit PosPrinterLibrary(platform::Messenger *messenger = nullptr);

    QCoro::Task<QStringList> usbPrinters() const;
    QCoro::Task<bool> connectUsb(QString name) const;
    // On an error the native side closes its USB link itself and answers false.
    QCoro::Task<bool> sendUsb(QByteArray bytes) const;
    QCoro::Task<bool> disconnectUsb() const;

    // Makes the new connection the kept one.
    QCoro::Task<bool> connectTcp(
        QString address, int port, std::chrono::milliseconds timeout) const;
    // Writes every byte to the kept connection, flushes it and closes it.
    QCoro::Task<bool> sendTcp(QByteArray bytes) const;
    QCoro::Task<bool> disconnectTcp() const;
    // Network printers found by the platform; none on this one.
    QCoro::Task<QStringList> networkPrinters() const;

private:
    QCoro::Task<bool> askFlag(QString method, QVariantMap arguments = {}) const;

    platform::MethodChannel m_channel;
};

} // namespace thermal_printing

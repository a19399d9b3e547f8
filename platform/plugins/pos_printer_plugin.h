#pragma once

#include "platform/channels/method_channel.h"
#include "platform/plugins/usb_printer_backend.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace platform {

// How long the plugin waits on a TCP printer once a job's bytes are handed over.
struct PosPrinterPluginDurations
{
    std::chrono::milliseconds tcpSend {20000};
};

// Native side of the POS printer transport channel for USB and TCP printers. It keeps at most
// one TCP connection and one USB link: a connect replaces (and closes) the one kept before, a
// TCP send writes to the kept connection and closes it, a failed USB send closes the link.
//
// Methods: "getUsbPrinters" -> list of names; "connectUsb" {"name"} -> bool; "sendUsb"
// {"data"} -> bool; "disconnectUsb" -> bool; "connectTcp" {"address", "port", "timeoutMs"}
// -> bool; "sendTcp" {"data"} -> bool; "disconnectTcp" -> bool; "discoverNetwork" -> list of
// names (this platform finds none).
class PosPrinterPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "com.tavoni.pos_printer";
    using Durations = PosPrinterPluginDurations;

    explicit PosPrinterPlugin(Messenger &messenger,
        std::shared_ptr<UsbPrinterBackend> usb = nullptr, Durations durations = {});
    ~PosPrinterPlugin() override;

private:
    QCoro::Task<QVariant> handle(MethodCall call);
    QCoro::Task<bool> connectTcp(QString address, int port, int timeoutMs);
    QCoro::Task<bool> sendTcp(QByteArray bytes);
    void dropTcp();

    Messenger &m_messenger;
    std::shared_ptr<UsbPrinterBackend> m_usb;
    Durations m_durations;
    std::unique_ptr<QTcpSocket> m_tcp;
};

} // namespace platform

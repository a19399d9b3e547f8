#pragma once

#include "platform/plugins/usb_printer_backend.h"

#include <QString>

#include <memory>

namespace platform {

// USB printers through the kernel's printer class driver: each /dev/usb/lpN device, named by
// the maker and model that the printer reports in its IEEE 1284 identity (sysfs), or "lpN"
// when it reports none.
class UsblpPrinterBackend : public UsbPrinterBackend
{
public:
    struct Device
    {
        QString name;
        QString path;
    };

    // Folders to look in; tests point them at a made-up tree.
    explicit UsblpPrinterBackend(QString sysClassDir = QStringLiteral("/sys/class/usbmisc"),
        QString devDir = QStringLiteral("/dev/usb"));
    ~UsblpPrinterBackend() override;

    QList<Device> devices() const;
    QStringList listPrinters() override;
    QCoro::Task<bool> open(QString name) override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    void close() override;

    // "MFG:EPSON;MDL:TM-T20II;..." -> "EPSON TM-T20II"; empty when neither is given.
    static QString nameFromDeviceId(const QString &deviceId);

private:
    struct Link;
    QString m_sysClassDir;
    QString m_devDir;
    // Shared with a write still running off the loop, so the descriptor outlives it.
    std::shared_ptr<Link> m_link;
};

} // namespace platform

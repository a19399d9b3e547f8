#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

namespace platform {

// The machine's USB printers as the POS printer plugin reaches them: listed by name, one link
// at a time. write() must not block the event loop: a device write that can stall runs off it.
class UsbPrinterBackend
{
public:
    virtual ~UsbPrinterBackend() = default;

    virtual QStringList listPrinters() = 0;
    // Opens the link to the printer of that name (closing any link before); false when no
    // such printer is present or it cannot be opened.
    virtual QCoro::Task<bool> open(QString name) = 0;
    // Writes the whole job to the open link; false on any error or without a link.
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    virtual void close() = 0;
};

} // namespace platform

#pragma once

#include "platform/plugins/usb_printer_backend.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace kiosktest {

// A stand-in for the machine's USB printers: the names it lists, how it answers an open and a
// write, and the bytes written. `hang` never answers (the caller's deadline has to end it).
class UsbPrinterStub : public platform::UsbPrinterBackend
{
public:
    enum class Answer { yes, no, hang, raise };

    QStringList printers;
    Answer openAnswer = Answer::yes;
    Answer writeAnswer = Answer::yes;
    QStringList opened; // names asked for, in order
    QList<QByteArray> written; // jobs written, in order
    bool linkOpen = false;
    int closes = 0;

    QStringList listPrinters() override { return printers; }
    QCoro::Task<bool> open(QString name) override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    void close() override;
};

} // namespace kiosktest

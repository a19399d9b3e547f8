#include "support/usb_printer_stub.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

namespace kiosktest {

namespace {

QCoro::Task<void> never()
{
    QTimer timer; // a long wait that tests never see the end of
    timer.start(std::chrono::hours(1));
    co_await timer;
}

} // namespace

QCoro::Task<bool> UsbPrinterStub::open(QString name)
{
    opened.append(name);
    switch (openAnswer) {
    case Answer::hang:
        co_await never();
        co_return false;
    case Answer::raise:
        throw std::runtime_error("device busy");
    case Answer::no:
        co_return false;
    case Answer::yes:
        break;
    }
    linkOpen = printers.contains(name);
    co_return linkOpen;
}

QCoro::Task<bool> UsbPrinterStub::write(QByteArray bytes)
{
    switch (writeAnswer) {
    case Answer::hang:
        co_await never();
        co_return false;
    case Answer::raise:
        throw std::runtime_error("I/O error");
    case Answer::no:
        close(); // a failed write closes the link, as the kernel driver's does
        co_return false;
    case Answer::yes:
        break;
    }
    if (!linkOpen)
        co_return false;
    written.append(bytes);
    co_return true;
}

void UsbPrinterStub::close()
{
    linkOpen = false;
    ++closes;
}

} // namespace kiosktest

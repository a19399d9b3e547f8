/*
 * Offers the printers installed in Windows, addressed by name through WindowsPrinterHelper.
 * Discovery emits the whole list in one go and then closes the stream. Connecting opens no link:
 * it tests access to the printer and notes it in m_connected, which printing does not consult. A
 * job therefore needs no earlier connect().
 */
#include "thermal_printing/adapters/windows_system_printer_adapter.h"

#include "thermal_printing/platform/windows/windows_printer_helper.h"

#include <QTimer>

#include <exception>

namespace thermal_printing {

WindowsSystemPrinterAdapter::WindowsSystemPrinterAdapter(QObject *parent)
    : BasePrinterAdapter(parent)
{ }

// The timer has the adapter as its context, so the listing is dropped if the adapter is deleted
// before the next turn. The same m_found is returned on each call.
PrinterDiscoveryStream *WindowsSystemPrinterAdapter::discover(bool)
{
    // Yielded on the next turn, once the caller has subscribed.
    QTimer::singleShot(0, this, [this]() {
        for (const WindowsPrinterInfo &info : WindowsPrinterHelper::getInstalledPrinters()) {
            ThermalPrinter printer;
            printer.id
                = ThermalPrinter::generateId(info.name, PrinterConnectionType::windowsSystem);
            printer.deviceName = info.name;
            printer.advName = info.name;
            // The spooler's port name fills both fields, as there is no separate address.
            printer.address = info.port;
            printer.port = info.port;
            printer.connectionType = PrinterConnectionType::windowsSystem;
            printer.driverName = info.driver;
            printer.isWindowsSystemPrinter = true;
            m_found.add(printer);
        }
        m_found.close();
    });
    return &m_found;
}

// Once begun, the listing runs to its end within a single turn of the event loop, so there is no
// scan under way to break off.
QCoro::Task<void> WindowsSystemPrinterAdapter::stopDiscovery()
{
    co_return;
}

// Has no await, so the adapter cannot vanish between the access test and the insert. An await
// added before the insert would call for a QPointer guard, as in the USB adapter.
QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::connect(ThermalPrinter printer)
{
    try {
        if (printer.deviceName.isEmpty())
            co_return PrintResult::error(QStringLiteral("Printer name is required"));
        if (!WindowsPrinterHelper::testPrinterAccess(printer.deviceName)) {
            co_return PrintResult::error(
                QStringLiteral("Cannot access Windows printer ") + printer.deviceName);
        }
        m_connected.insert(printer.id, connectedCopy(printer));
        co_return PrintResult::ok(
            QStringLiteral("Connected to Windows printer ") + printer.deviceName);
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Windows printer connection error: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::disconnect(ThermalPrinter printer)
{
    m_connected.remove(printer.id);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from Windows printer ") + printer.deviceName);
}

// Uses only its own parameters after the await, hence no guard. A false answer gives "Windows
// print failed", while an exception gives "Windows print error: " with its text.
QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::print(
    ThermalPrinter printer, QByteArray bytes)
{
    try {
        if (!WindowsPrinterHelper::testPrinterAccess(printer.deviceName))
            co_return PrintResult::error(QStringLiteral("Windows printer not accessible"));
        const bool printed
            = co_await WindowsPrinterHelper::printRawBytes(printer.deviceName, bytes);
        co_return printed ? PrintResult::ok(QStringLiteral("Windows print completed"))
                          : PrintResult::error(QStringLiteral("Windows print failed"));
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Windows print error: ") + QString::fromUtf8(error.what()));
    }
}

// Asks the system at the time of the call and ignores m_connected, so a printer that was never
// connected can still answer true.
QCoro::Task<bool> WindowsSystemPrinterAdapter::isConnected(ThermalPrinter printer)
{
    co_return WindowsPrinterHelper::testPrinterAccess(printer.deviceName);
}

} // namespace thermal_printing

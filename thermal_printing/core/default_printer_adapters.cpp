/*
 * Builds the table that maps a connection type to its transport, and answers whether a transport
 * is switched on. Each adapter header that the compiler can find defines a macro, and the macros
 * decide which entries are compiled in. A type without its header simply gets no entry, which
 * PrinterManager reports as a missing adapter.
 */
#include "thermal_printing/core/default_printer_adapters.h"

// Each transport joins the table once its code is part of the package.
#if __has_include("thermal_printing/adapters/bluetooth_printer_adapter.h")
#include "thermal_printing/adapters/bluetooth_printer_adapter.h"
#define KIOSK_HAS_BLUETOOTH_PRINTING 1
#endif
#if __has_include("thermal_printing/adapters/usb_printer_adapter.h")
#include "thermal_printing/adapters/usb_printer_adapter.h"
#define KIOSK_HAS_USB_PRINTING 1
#endif
#if __has_include("thermal_printing/adapters/network_printer_adapter.h")
#include "thermal_printing/adapters/network_printer_adapter.h"
#define KIOSK_HAS_NETWORK_PRINTING 1
#endif
#if __has_include("thermal_printing/adapters/windows_system_printer_adapter.h")
#include "thermal_printing/adapters/windows_system_printer_adapter.h"
#define KIOSK_HAS_SPOOLER_PRINTING 1
#endif

namespace thermal_printing {

// Makes new adapters on every call; they have no QObject parent, so the shared pointers alone own
// them.
PrinterManager::AdapterTable defaultPrinterAdapters()
{
    PrinterManager::AdapterTable table;
#ifdef KIOSK_HAS_BLUETOOTH_PRINTING
    table[PrinterConnectionType::bluetooth] = std::make_shared<BluetoothPrinterAdapter>();
#endif
#ifdef KIOSK_HAS_USB_PRINTING
    table[PrinterConnectionType::usb] = std::make_shared<UsbPrinterAdapter>();
#endif
#ifdef KIOSK_HAS_NETWORK_PRINTING
    table[PrinterConnectionType::network] = std::make_shared<NetworkPrinterAdapter>();
#endif
#ifdef KIOSK_HAS_SPOOLER_PRINTING
    table[PrinterConnectionType::windowsSystem] = std::make_shared<WindowsSystemPrinterAdapter>();
#endif
    return table;
}

QCoro::Task<bool> transportSwitchedOn(BasePrinterAdapter *adapter)
{
#ifdef KIOSK_HAS_BLUETOOTH_PRINTING
    // The cast gives null for the other transports, which then fall through to true.
    if (auto *bluetooth = qobject_cast<BluetoothPrinterAdapter *>(adapter))
        co_return co_await bluetooth->ensureBluetoothEnabled();
#else
    Q_UNUSED(adapter);
#endif
    co_return true;
}

} // namespace thermal_printing

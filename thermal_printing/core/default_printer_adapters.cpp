#include "thermal_printing/core/default_printer_adapters.h"

#if __has_include("thermal_printing/adapters/windows_system_printer_adapter.h")
#include "thermal_printing/adapters/bluetooth_printer_adapter.h"
#include "thermal_printing/adapters/network_printer_adapter.h"
#include "thermal_printing/adapters/usb_printer_adapter.h"
#include "thermal_printing/adapters/windows_system_printer_adapter.h"
#define KIOSK_HAS_PRINTER_ADAPTERS 1
#endif

namespace thermal_printing {

PrinterManager::AdapterTable defaultPrinterAdapters()
{
    PrinterManager::AdapterTable table;
#ifdef KIOSK_HAS_PRINTER_ADAPTERS
    table[PrinterConnectionType::bluetooth] = std::make_shared<BluetoothPrinterAdapter>();
    table[PrinterConnectionType::usb] = std::make_shared<UsbPrinterAdapter>();
    table[PrinterConnectionType::network] = std::make_shared<NetworkPrinterAdapter>();
    table[PrinterConnectionType::windowsSystem] = std::make_shared<WindowsSystemPrinterAdapter>();
#endif
    return table;
}

QCoro::Task<bool> transportSwitchedOn(BasePrinterAdapter *adapter)
{
#ifdef KIOSK_HAS_PRINTER_ADAPTERS
    if (auto *bluetooth = qobject_cast<BluetoothPrinterAdapter *>(adapter))
        co_return co_await bluetooth->ensureBluetoothEnabled();
#else
    Q_UNUSED(adapter);
#endif
    co_return true;
}

} // namespace thermal_printing

#pragma once

#include "thermal_printing/core/printer_manager.h"

namespace thermal_printing {

// The transports of a running kiosk: Bluetooth, USB, network and the Windows spooler. The
// label-printer adapters are not among them: no connection type reaches them.
PrinterManager::AdapterTable defaultPrinterAdapters();

// Whether Bluetooth is on, asked before a scan of the Bluetooth transport; true for every
// other transport, which has nothing to switch on.
QCoro::Task<bool> transportSwitchedOn(BasePrinterAdapter *adapter);

} // namespace thermal_printing

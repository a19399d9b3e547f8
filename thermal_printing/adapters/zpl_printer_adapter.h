#pragma once

#include "thermal_printing/adapters/label_printer_adapter.h"

namespace thermal_printing {

// ZPL label printers over raw TCP; jobs pass through unchanged.
class ZplPrinterAdapter : public LabelPrinterAdapter
{
    Q_OBJECT
public:
    explicit ZplPrinterAdapter(QObject *parent = nullptr)
        : ZplPrinterAdapter(LabelPrinterDurations {}, parent)
    { }
    explicit ZplPrinterAdapter(LabelPrinterDurations durations, QObject *parent = nullptr)
        : LabelPrinterAdapter(QStringLiteral("ZPL"), durations, parent)
    { }
};

} // namespace thermal_printing

#pragma once

#include "thermal_printing/adapters/label_printer_adapter.h"

namespace thermal_printing {

// EPL label printers over raw TCP; jobs pass through unchanged.
class EplPrinterAdapter : public LabelPrinterAdapter
{
    Q_OBJECT
public:
    explicit EplPrinterAdapter(QObject *parent = nullptr)
        : EplPrinterAdapter(LabelPrinterDurations {}, parent)
    { }
    explicit EplPrinterAdapter(LabelPrinterDurations durations, QObject *parent = nullptr)
        : LabelPrinterAdapter(QStringLiteral("EPL"), durations, parent)
    { }
};

} // namespace thermal_printing

#pragma once

#include <QString>

namespace thermal_printing {

// Paper width of a thermal printer. The same value goes to the ESC/POS command builder.
enum class PaperSize { mm58, mm80 };

// "58" or "80".
inline QString paperSizeText(PaperSize size)
{
    return size == PaperSize::mm58 ? QStringLiteral("58") : QStringLiteral("80");
}

// Only "58" is 58 mm; every other text is the 80 mm paper.
inline PaperSize paperSizeFromText(const QString &text)
{
    return text == QLatin1String("58") ? PaperSize::mm58 : PaperSize::mm80;
}

} // namespace thermal_printing

#pragma once

#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/receipt/print_elements.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace thermal_printing {

// Raised when a print-element list cannot be turned into bytes: the message is
// "Error generating receipt bytes: " followed by what went wrong.
class ReceiptGenerationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Turns a print-element list into the one ESC/POS byte stream a receipt printer receives,
// and builds the fixed test receipt. Keeps no state: every call has its own command
// builder.
class ReceiptGenerator
{
public:
    // Characters per line: the printer's own when set, else 32 on 58 mm paper and 48 on
    // every other.
    static int charsPerLineFor(std::optional<int> charsPerLine, PaperSize paperSize);

    // Throws ReceiptGenerationError.
    static QCoro::Task<QByteArray> generateReceiptBytes(
        PrintElementList elements, std::optional<int> charsPerLine, PaperSize paperSize);
    static QCoro::Task<QByteArray> generateTestReceipt(
        std::optional<int> charsPerLine, PaperSize paperSize);

    // The same, for callers outside the event loop (tools, benchmarks, fuzzing).
    static QByteArray receiptBytes(
        const PrintElementList &elements, std::optional<int> charsPerLine, PaperSize paperSize);
    static QByteArray testReceiptBytes(std::optional<int> charsPerLine, PaperSize paperSize);

    // Keeps a short last line from standing alone: at most twice, moves the last word of
    // the line before onto the last line when the last line has at most 10 characters and
    // the result fits in `width`. Works on `lines` in place and returns it. The template
    // parser's word wrap uses it too.
    static QStringList &avoidStrandedLastLine(QStringList &lines, int width);

    // Greedy word wrap of the "left" and "center" layouts (exposed for tests).
    static QStringList wrapText(const QString &text, int width);
    // Drops currency signs and "Rs"/"INR" words, replaces typographic punctuation and
    // turns every character outside Latin-1 into "?".
    static QString sanitizeForPrinter(const QString &text);
};

} // namespace thermal_printing

/*
 * A printer list is packed into one block, with the fixed-size records in front and their texts
 * behind. The records point into that same block, so it must stay in place while they are read.
 */
#include "thermal_printing/platform/spooler/spooler_api.h"

#include <cstring>

namespace spooler {

namespace {

std::uint32_t textBytes(const std::u16string &text)
{
    // The terminator is counted: "POS" takes (3 + 1) * 2 = 8 bytes.
    return static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
}

} // namespace

bool packPrinters(const std::vector<PrinterTexts> &printers, unsigned char *buffer,
    std::uint32_t bufferSize, std::uint32_t *needed, std::uint32_t *returned)
{
    // With 8-byte pointers, one printer with three one-letter texts needs 24 + 3 * 4 = 36 bytes.
    std::uint32_t size = static_cast<std::uint32_t>(printers.size() * sizeof(PrinterInfo2));
    for (const PrinterTexts &printer : printers)
        size += textBytes(printer.name) + textBytes(printer.port) + textBytes(printer.driver);
    *needed = printers.empty() ? 0 : size;
    *returned = 0;
    if (printers.empty())
        return true;
    // `needed` is already set, so the caller can retry with a large enough buffer.
    if (!buffer || bufferSize < size)
        return false;
    unsigned char *texts = buffer + printers.size() * sizeof(PrinterInfo2);
    const auto place = [&texts](const std::u16string &text) {
        const std::uint32_t length = textBytes(text);
        std::memcpy(texts, text.c_str(), length);
        const auto *placed = reinterpret_cast<const char16_t *>(texts);
        texts += length;
        return placed;
    };
    for (std::size_t i = 0; i < printers.size(); ++i) {
        PrinterInfo2 record;
        record.pPrinterName = place(printers[i].name);
        record.pPortName = place(printers[i].port);
        record.pDriverName = place(printers[i].driver);
        // Copied bytewise, since a plain byte buffer promises no alignment for the record.
        std::memcpy(buffer + i * sizeof(PrinterInfo2), &record, sizeof record);
    }
    *returned = static_cast<std::uint32_t>(printers.size());
    return true;
}

} // namespace spooler

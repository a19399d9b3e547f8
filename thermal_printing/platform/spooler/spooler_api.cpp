#include "thermal_printing/platform/spooler/spooler_api.h"

#include "thermal_printing/platform/spooler/cups_spooler_backend.h"

#include <cstring>

namespace spooler {

namespace {

SpoolerBackend *g_backend = nullptr;

QString textOf(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

std::uint32_t textBytes(const QString &text)
{
    return static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
}

} // namespace

void setBackend(SpoolerBackend *backend)
{
    g_backend = backend;
}

SpoolerBackend &backend()
{
    if (g_backend)
        return *g_backend;
    static CupsSpoolerBackend cups;
    return cups;
}

bool EnumPrintersW(std::uint32_t flags, const char16_t *, std::uint32_t level,
    unsigned char *buffer, std::uint32_t bufferSize, std::uint32_t *needed, std::uint32_t *returned)
{
    if (needed)
        *needed = 0;
    if (returned)
        *returned = 0;
    if (level != 2 || !(flags & kEnumLocal) || !needed || !returned)
        return false;
    QList<InstalledPrinter> printers;
    if (!backend().printers(printers))
        return false;
    // The records first, then their texts, all in the caller's one buffer.
    std::uint32_t size = static_cast<std::uint32_t>(printers.size() * sizeof(PrinterInfo2));
    for (const InstalledPrinter &printer : printers)
        size += textBytes(printer.name) + textBytes(printer.port) + textBytes(printer.driver);
    *needed = printers.isEmpty() ? 0 : size;
    if (printers.isEmpty())
        return true;
    if (!buffer || bufferSize < size)
        return false;
    auto *records = reinterpret_cast<PrinterInfo2 *>(buffer);
    unsigned char *texts = buffer + printers.size() * sizeof(PrinterInfo2);
    const auto place = [&texts](const QString &text) {
        const std::uint32_t length = textBytes(text);
        std::memcpy(texts, text.utf16(), length);
        const auto *placed = reinterpret_cast<const char16_t *>(texts);
        texts += length;
        return placed;
    };
    for (qsizetype i = 0; i < printers.size(); ++i) {
        PrinterInfo2 record;
        record.pPrinterName = place(printers[i].name);
        record.pPortName = place(printers[i].port);
        record.pDriverName = place(printers[i].driver);
        std::memcpy(records + i, &record, sizeof record);
    }
    *returned = static_cast<std::uint32_t>(printers.size());
    return true;
}

bool OpenPrinterW(const char16_t *printerName, PrinterHandle *handle, const void *)
{
    if (!printerName || !handle)
        return false;
    return backend().open(textOf(printerName), handle);
}

std::uint32_t StartDocPrinterW(PrinterHandle handle, std::uint32_t level, const DocInfo1 *docInfo)
{
    if (!handle || level != 1 || !docInfo)
        return 0;
    return backend().startDoc(handle, textOf(docInfo->pDocName), textOf(docInfo->pDatatype));
}

bool StartPagePrinter(PrinterHandle handle)
{
    return handle && backend().startPage(handle);
}

bool WritePrinter(
    PrinterHandle handle, const void *bytes, std::uint32_t size, std::uint32_t *written)
{
    if (written)
        *written = 0;
    if (!handle || !written || (size > 0 && !bytes))
        return false;
    return backend().write(handle, static_cast<const char *>(bytes), size, written);
}

bool EndPagePrinter(PrinterHandle handle)
{
    return handle && backend().endPage(handle);
}

bool EndDocPrinter(PrinterHandle handle)
{
    return handle && backend().endDoc(handle);
}

bool ClosePrinter(PrinterHandle handle)
{
    return handle && backend().close(handle);
}

} // namespace spooler

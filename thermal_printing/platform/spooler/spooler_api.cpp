/*
 * The spooler calls are answered here by a replaceable backend: each function checks its
 * arguments, turns UTF-16 texts into QString and forwards the call. Handles pass through
 * untouched, so a handle is valid only with the backend that issued it.
 */
#include "thermal_printing/platform/spooler/spooler_api.h"

#include "thermal_printing/platform/spooler/cups_spooler_backend.h"

namespace spooler {

namespace {

// Read without a lock, and a change in the middle of a job would send its handle to a backend that
// does not know it.
SpoolerBackend *g_backend = nullptr;

QString textOf(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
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
    // Built only when a call finds no backend set.
    static CupsSpoolerBackend cups;
    return cups;
}

bool EnumPrintersW(std::uint32_t flags, const char16_t *, std::uint32_t level,
    unsigned char *buffer, std::uint32_t bufferSize, std::uint32_t *needed, std::uint32_t *returned)
{
    // The counts are cleared before the checks, so a refused call leaves no stale numbers.
    if (needed)
        *needed = 0;
    if (returned)
        *returned = 0;
    if (level != 2 || !(flags & kEnumLocal) || !needed || !returned)
        return false;
    QList<InstalledPrinter> installed;
    if (!backend().printers(installed))
        return false;
    std::vector<PrinterTexts> printers;
    for (const InstalledPrinter &printer : std::as_const(installed))
        printers.push_back({printer.name.toStdU16String(), printer.port.toStdU16String(),
            printer.driver.toStdU16String()});
    // Callers ask twice, first for the size and then with a buffer. The backend is asked anew each
    // time, so a list that grew in between is refused with the new size in `needed`.
    return packPrinters(printers, buffer, bufferSize, needed, returned);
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
    // A null pointer is accepted for an empty write.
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

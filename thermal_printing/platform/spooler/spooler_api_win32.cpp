// The spooler calls on Windows: the system's own, with the printer list laid out in the
// layer's record form.

#include "thermal_printing/platform/spooler/spooler_api.h"

#include <windows.h>
#include <winspool.h>

namespace spooler {

namespace {

// On Windows wchar_t and char16_t are both 16 bits wide, so the pointer can be reinterpreted
// without a copy. The const is dropped only because the system's types lack it; null stays null.
LPWSTR wide(const char16_t *text)
{
    return reinterpret_cast<LPWSTR>(const_cast<char16_t *>(text));
}

std::u16string textOf(const wchar_t *text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t *>(text)) : std::u16string();
}

} // namespace

bool EnumPrintersW(std::uint32_t flags, const char16_t *name, std::uint32_t level,
    unsigned char *buffer, std::uint32_t bufferSize, std::uint32_t *needed, std::uint32_t *returned)
{
    if (!needed || !returned || level != 2)
        return false;
    *needed = 0;
    *returned = 0;
    // The first system call has no buffer and is expected to fail; it is made for the size it
    // reports.
    DWORD systemNeeded = 0;
    DWORD systemCount = 0;
    ::EnumPrintersW(flags, wide(name), 2, nullptr, 0, &systemNeeded, &systemCount);
    std::vector<PrinterTexts> printers;
    // With size 0 the list stays empty, and packPrinters answers true with 0 needed.
    if (systemNeeded > 0) {
        // The system's records point to texts inside this same buffer, so the texts are copied out
        // before the block ends.
        std::vector<BYTE> systemBuffer(systemNeeded);
        // Fails if the list outgrew the buffer between the two calls; both counts are then still
        // 0.
        if (!::EnumPrintersW(flags, wide(name), 2, systemBuffer.data(), systemNeeded, &systemNeeded,
                &systemCount)) {
            return false;
        }
        const auto *records = reinterpret_cast<const PRINTER_INFO_2W *>(systemBuffer.data());
        for (DWORD i = 0; i < systemCount; ++i) {
            printers.push_back({textOf(records[i].pPrinterName), textOf(records[i].pPortName),
                textOf(records[i].pDriverName)});
        }
    }
    // The size reported is that of the layer's three-pointer records and their texts, not the
    // system's larger one.
    return packPrinters(printers, buffer, bufferSize, needed, returned);
}

bool OpenPrinterW(const char16_t *printerName, PrinterHandle *handle, const void *)
{
    // The caller's handle is written only once the printer is open.
    HANDLE opened = nullptr;
    if (!::OpenPrinterW(wide(printerName), &opened, nullptr))
        return false;
    *handle = opened;
    return true;
}

std::uint32_t StartDocPrinterW(PrinterHandle handle, std::uint32_t level, const DocInfo1 *docInfo)
{
    if (level != 1 || !docInfo)
        return 0;
    DOC_INFO_1W info {};
    info.pDocName = wide(docInfo->pDocName);
    info.pOutputFile = wide(docInfo->pOutputFile);
    info.pDatatype = wide(docInfo->pDatatype);
    return ::StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info));
}

bool StartPagePrinter(PrinterHandle handle)
{
    // The leading :: is essential here and in the calls like it: without it the name would find
    // this function and recurse without end.
    return ::StartPagePrinter(handle);
}

bool WritePrinter(
    PrinterHandle handle, const void *bytes, std::uint32_t size, std::uint32_t *written)
{
    // The count is passed on even when the write fails, so the caller sees how much was taken.
    DWORD done = 0;
    const BOOL ok = ::WritePrinter(handle, const_cast<void *>(bytes), size, &done);
    if (written)
        *written = done;
    return ok;
}

bool EndPagePrinter(PrinterHandle handle)
{
    return ::EndPagePrinter(handle);
}

bool EndDocPrinter(PrinterHandle handle)
{
    return ::EndDocPrinter(handle);
}

bool ClosePrinter(PrinterHandle handle)
{
    return ::ClosePrinter(handle);
}

} // namespace spooler

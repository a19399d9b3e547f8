#pragma once

// The print spooler's eight calls as the spooler transport makes them. On Windows they go to
// the system's spooler. Elsewhere they are a layer of ours: a backend answers them, by
// default the CUPS queues of the machine (raw jobs), in tests a recording stand-in. Texts are
// UTF-16, as the spooler takes them.

#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <QList>
#include <QString>
#endif

namespace spooler {

using PrinterHandle = void *;

constexpr std::uint32_t kEnumLocal = 2; // local printers

// One printer as enumeration level 2 gives it; the texts live in the caller's buffer.
struct PrinterInfo2
{
    const char16_t *pPrinterName = nullptr;
    const char16_t *pPortName = nullptr;
    const char16_t *pDriverName = nullptr;
};

struct DocInfo1
{
    const char16_t *pDocName = nullptr;
    const char16_t *pOutputFile = nullptr;
    const char16_t *pDatatype = nullptr;
};

// A zero (false) answer is a refusal.
bool EnumPrintersW(std::uint32_t flags, const char16_t *name, std::uint32_t level,
    unsigned char *buffer, std::uint32_t bufferSize, std::uint32_t *needed,
    std::uint32_t *returned);
bool OpenPrinterW(const char16_t *printerName, PrinterHandle *handle, const void *defaults);
std::uint32_t StartDocPrinterW(PrinterHandle handle, std::uint32_t level, const DocInfo1 *docInfo);
bool StartPagePrinter(PrinterHandle handle);
bool WritePrinter(
    PrinterHandle handle, const void *bytes, std::uint32_t size, std::uint32_t *written);
bool EndPagePrinter(PrinterHandle handle);
bool EndDocPrinter(PrinterHandle handle);
bool ClosePrinter(PrinterHandle handle);

// Lays the printers out in the caller's buffer as EnumPrintersW does: the level-2 records
// first, then their texts. `needed` is the size the whole list takes.
struct PrinterTexts
{
    std::u16string name;
    std::u16string port;
    std::u16string driver;
};
bool packPrinters(const std::vector<PrinterTexts> &printers, unsigned char *buffer,
    std::uint32_t bufferSize, std::uint32_t *needed, std::uint32_t *returned);

#ifndef _WIN32
struct InstalledPrinter
{
    QString name;
    QString port;
    QString driver;
};

// What answers the calls. Handles are the backend's own.
class SpoolerBackend
{
public:
    virtual ~SpoolerBackend() = default;
    // False when the spooler cannot be asked.
    virtual bool printers(QList<InstalledPrinter> &out) = 0;
    virtual bool open(const QString &printerName, PrinterHandle *handle) = 0;
    virtual std::uint32_t startDoc(
        PrinterHandle handle, const QString &docName, const QString &datatype)
        = 0;
    virtual bool startPage(PrinterHandle handle) = 0;
    virtual bool write(
        PrinterHandle handle, const char *bytes, std::uint32_t size, std::uint32_t *written)
        = 0;
    virtual bool endPage(PrinterHandle handle) = 0;
    virtual bool endDoc(PrinterHandle handle) = 0;
    virtual bool close(PrinterHandle handle) = 0;
};

// The backend in use (the CUPS one unless set). Not owned; nullptr restores the default.
void setBackend(SpoolerBackend *backend);
SpoolerBackend &backend();
#endif

} // namespace spooler

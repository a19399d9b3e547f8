/*
 * Implements the spooler backend in memory, so printing code can run without a real print system.
 * The object registers itself as the backend on construction and unregisters on destruction. Each
 * call is logged before the refusal check, so `calls` also shows the step that failed. Tests set
 * up `installed`, `refuse` and `shortWriteBy` beforehand and read the logs afterwards.
 */
#include "support/recording_spooler.h"

namespace kiosktest {

RecordingSpooler::RecordingSpooler()
{
    spooler::setBackend(this);
}

RecordingSpooler::~RecordingSpooler()
{
    spooler::setBackend(nullptr);
}

bool RecordingSpooler::printers(QList<spooler::InstalledPrinter> &out)
{
    calls.append(QStringLiteral("EnumPrintersW"));
    // A refused enumeration leaves `out` untouched.
    if (refuse.contains(QStringLiteral("enum")))
        return false;
    out = installed;
    return true;
}

bool RecordingSpooler::open(const QString &printerName, spooler::PrinterHandle *handle)
{
    calls.append(QStringLiteral("OpenPrinterW ") + printerName);
    bool known = false;
    for (const auto &printer : std::as_const(installed))
        known = known || printer.name == printerName;
    // A name absent from `installed` fails just like a refused open. Neither counts as an open
    // handle.
    if (!known || refuse.contains(QStringLiteral("open")))
        return false;
    ++openHandles;
    *handle = reinterpret_cast<spooler::PrinterHandle>(static_cast<quintptr>(++m_handle));
    return true;
}

std::uint32_t RecordingSpooler::startDoc(
    spooler::PrinterHandle, const QString &docName, const QString &datatype)
{
    calls.append(QStringLiteral("StartDocPrinterW ") + docName);
    lastDatatype = datatype;
    // Zero signals failure to the caller; success returns a fixed nonzero job number, the same for
    // every document.
    return refuse.contains(QStringLiteral("startDoc")) ? 0 : 7;
}

bool RecordingSpooler::startPage(spooler::PrinterHandle)
{
    calls.append(QStringLiteral("StartPagePrinter"));
    return !refuse.contains(QStringLiteral("startPage"));
}

bool RecordingSpooler::write(
    spooler::PrinterHandle, const char *bytes, std::uint32_t size, std::uint32_t *written)
{
    calls.append(QStringLiteral("WritePrinter ") + QString::number(size));
    if (refuse.contains(QStringLiteral("write")))
        return false;
    // The subtraction is done in signed 64 bits because an unsigned one would wrap. With
    // shortWriteBy 4, a write of 10 bytes takes 6, while a write of 3 gives -1 and is clamped to
    // 0, recording an empty job. The call still reports success, so only `written` reveals the
    // shortfall.
    const auto taken = static_cast<std::uint32_t>(std::max<qint64>(0, qint64(size) - shortWriteBy));
    jobs.append(QByteArray(bytes, taken));
    *written = taken;
    return true;
}

bool RecordingSpooler::endPage(spooler::PrinterHandle)
{
    calls.append(QStringLiteral("EndPagePrinter"));
    return !refuse.contains(QStringLiteral("endPage"));
}

bool RecordingSpooler::endDoc(spooler::PrinterHandle)
{
    calls.append(QStringLiteral("EndDocPrinter"));
    return !refuse.contains(QStringLiteral("endDoc"));
}

bool RecordingSpooler::close(spooler::PrinterHandle)
{
    calls.append(QStringLiteral("ClosePrinter"));
    // Balances the increment in open(), so openHandles is back at 0 once every opened printer has
    // been closed. `refuse` has no effect on this step.
    --openHandles;
    return true;
}

} // namespace kiosktest

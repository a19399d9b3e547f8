#include "thermal_printing/platform/spooler/cups_spooler_backend.h"

#include <cups/cups.h>

namespace spooler {

bool CupsSpoolerBackend::printers(QList<InstalledPrinter> &out)
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // an instance is the same queue with other options
        const char *uri = cupsGetOption("device-uri", dest.num_options, dest.options);
        const char *model = cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
        out.append({QString::fromUtf8(dest.name), QString::fromUtf8(uri ? uri : ""),
            QString::fromUtf8(model ? model : "")});
    }
    cupsFreeDests(count, dests);
    return true;
}

CupsSpoolerBackend::Open *CupsSpoolerBackend::find(PrinterHandle handle)
{
    auto it = m_open.find(reinterpret_cast<quintptr>(handle));
    return it == m_open.end() ? nullptr : &it.value();
}

bool CupsSpoolerBackend::open(const QString &printerName, PrinterHandle *handle)
{
    const QByteArray queue = printerName.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    const quintptr id = m_next++;
    m_open.insert(id, Open {queue, {}, 0, false});
    *handle = reinterpret_cast<PrinterHandle>(id);
    return true;
}

std::uint32_t CupsSpoolerBackend::startDoc(
    PrinterHandle handle, const QString &docName, const QString &datatype)
{
    Open *open = find(handle);
    if (!open || open->job != 0 || datatype.compare(QLatin1String("RAW"), Qt::CaseInsensitive) != 0)
        return 0;
    open->docName = docName.toUtf8();
    open->job = cupsCreateJob(
        CUPS_HTTP_DEFAULT, open->queue.constData(), open->docName.constData(), 0, nullptr);
    return open->job > 0 ? static_cast<std::uint32_t>(open->job) : 0;
}

bool CupsSpoolerBackend::startPage(PrinterHandle handle)
{
    const Open *open = find(handle);
    return open && open->job > 0;
}

bool CupsSpoolerBackend::write(
    PrinterHandle handle, const char *bytes, std::uint32_t size, std::uint32_t *written)
{
    Open *open = find(handle);
    if (!open || open->job <= 0)
        return false;
    if (!open->documentStarted) {
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, open->queue.constData(), open->job,
                open->docName.constData(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            return false;
        }
        open->documentStarted = true;
    }
    if (size > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes, size) != HTTP_STATUS_CONTINUE)
        return false;
    *written = size;
    return true;
}

bool CupsSpoolerBackend::endPage(PrinterHandle handle)
{
    return find(handle) != nullptr;
}

bool CupsSpoolerBackend::endDoc(PrinterHandle handle)
{
    Open *open = find(handle);
    if (!open || open->job <= 0)
        return false;
    bool ok = true;
    if (open->documentStarted)
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, open->queue.constData()) == IPP_STATUS_OK;
    else
        cupsCancelJob2(CUPS_HTTP_DEFAULT, open->queue.constData(), open->job, 0);
    open->job = 0;
    open->documentStarted = false;
    return ok;
}

bool CupsSpoolerBackend::close(PrinterHandle handle)
{
    return m_open.remove(reinterpret_cast<quintptr>(handle)) > 0;
}

} // namespace spooler

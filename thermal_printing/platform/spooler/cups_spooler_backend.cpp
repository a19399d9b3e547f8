/*
 * Raw print jobs are handed to CUPS through function pointers looked up in the shared library at
 * first use. A handle is a number that keys an entry in m_open, and that entry carries the queue,
 * the job id and whether the document has begun. A job runs open, startDoc, write, endDoc, close,
 * and each step checks the entry before it acts. The page calls only check state, since raw data
 * has no pages of its own here.
 */
#include "thermal_printing/platform/spooler/cups_spooler_backend.h"

#include <QDebug>

#include <cups/cups.h>
#include <dlfcn.h>

namespace spooler {

namespace {

// The CUPS library is loaded when the spooler is first asked: a kiosk that prints over the
// network or Bluetooth never needs it, and it (with the libraries it brings) is a noticeable
// part of the process's start.
struct Cups
{
    // decltype takes the signatures from the CUPS header without calling or linking the functions,
    // so the pointer types follow the header.
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob2 = nullptr;
};

// The library's calls; null when it cannot be loaded (said once in the log).
const Cups *cups()
{
    // The lambda runs once, on the first call. A failure is kept too: later calls get null at
    // once, with no new attempt and no second log line.
    static const Cups *const loaded = []() -> const Cups * {
        // RTLD_NOW makes unresolved symbols fail here, not in the middle of a job; RTLD_LOCAL
        // keeps the library's symbols out of the lookup of libraries loaded later.
        void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qWarning().noquote() << "Spooler: the CUPS library cannot be loaded:" << dlerror();
            return nullptr;
        }
        static Cups calls;
        bool complete = true;
        const auto take = [library, &complete](auto &call, const char *name) {
            // decltype(call) is a reference to the pointer type, and the reference must be
            // stripped before the cast.
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            complete = complete && call;
        };
        take(calls.getDests2, "cupsGetDests2");
        take(calls.getOption, "cupsGetOption");
        take(calls.freeDests, "cupsFreeDests");
        take(calls.getNamedDest, "cupsGetNamedDest");
        take(calls.createJob, "cupsCreateJob");
        take(calls.startDocument, "cupsStartDocument");
        take(calls.writeRequestData, "cupsWriteRequestData");
        take(calls.finishDocument, "cupsFinishDocument");
        take(calls.cancelJob2, "cupsCancelJob2");
        // A partly filled table is never handed out, so callers test only the table and not each
        // pointer.
        if (!complete) {
            qWarning() << "Spooler: the CUPS library lacks calls the spooler needs";
            return nullptr;
        }
        // Never unloaded: the library keeps state for the process.
        return &calls;
    }();
    return loaded;
}

} // namespace

// True with nothing added means that CUPS listed no queues; false means that the library could not
// be used.
bool CupsSpoolerBackend::printers(QList<InstalledPrinter> &out)
{
    const Cups *c = cups();
    if (!c)
        return false;
    cups_dest_t *dests = nullptr;
    // CUPS allocates the array, and the names and options point into it. They are copied into
    // QStrings before freeDests releases it.
    const int count = c->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // an instance is the same queue with other options
        const char *uri = c->getOption("device-uri", dest.num_options, dest.options);
        const char *model = c->getOption("printer-make-and-model", dest.num_options, dest.options);
        out.append({QString::fromUtf8(dest.name), QString::fromUtf8(uri ? uri : ""),
            QString::fromUtf8(model ? model : "")});
    }
    c->freeDests(count, dests);
    return true;
}

// The pointer leads into the hash, and an insert or a remove may move or destroy the entry, so it
// must not be kept beyond the current call.
CupsSpoolerBackend::Open *CupsSpoolerBackend::find(PrinterHandle handle)
{
    auto it = m_open.find(reinterpret_cast<quintptr>(handle));
    return it == m_open.end() ? nullptr : &it.value();
}

bool CupsSpoolerBackend::open(const QString &printerName, PrinterHandle *handle)
{
    const Cups *c = cups();
    if (!c)
        return false;
    const QByteArray queue = printerName.toUtf8();
    // The lookup only proves that the queue exists. The result is freed at once, and later calls
    // use the queue name.
    cups_dest_t *dest = c->getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return false;
    c->freeDests(1, dest);
    // Ids count up from 1, so a handle is never null, which the calling layer refuses, and a
    // closed handle does not come to mean another printer.
    const quintptr id = m_next++;
    m_open.insert(id, Open {queue, {}, 0, false});
    *handle = reinterpret_cast<PrinterHandle>(id);
    return true;
}

std::uint32_t CupsSpoolerBackend::startDoc(
    PrinterHandle handle, const QString &docName, const QString &datatype)
{
    Open *open = find(handle);
    // One job at a time for each handle: a second startDoc is refused until endDoc has set job
    // back to 0. "raw" passes as well as "RAW"; other data types do not.
    if (!open || open->job != 0 || datatype.compare(QLatin1String("RAW"), Qt::CaseInsensitive) != 0)
        return 0;
    const Cups *c = cups();
    if (!c)
        return 0;
    open->docName = docName.toUtf8();
    open->job = c->createJob(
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
    const Cups *c = cups();
    if (!open || open->job <= 0 || !c)
        return false;
    // The document is begun by the first write, even one of size 0, so endDoc can tell a job that
    // got data from one that never did.
    if (!open->documentStarted) {
        if (c->startDocument(CUPS_HTTP_DEFAULT, open->queue.constData(), open->job,
                open->docName.constData(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            return false;
        }
        open->documentStarted = true;
    }
    // The write is all or nothing: `written` is set only when CUPS took the whole block.
    if (size > 0 && c->writeRequestData(CUPS_HTTP_DEFAULT, bytes, size) != HTTP_STATUS_CONTINUE)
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
    const Cups *c = cups();
    if (!open || open->job <= 0 || !c)
        return false;
    // A begun document is finished, and CUPS's status for it decides the answer. A job without a
    // document has nothing to print and is cancelled, so that it does not stay in the queue; that
    // counts as success.
    bool ok = true;
    if (open->documentStarted)
        ok = c->finishDocument(CUPS_HTTP_DEFAULT, open->queue.constData()) == IPP_STATUS_OK;
    else
        c->cancelJob2(CUPS_HTTP_DEFAULT, open->queue.constData(), open->job, 0);
    // Reset even when finishing failed, so the handle can start another document.
    open->job = 0;
    open->documentStarted = false;
    return ok;
}

bool CupsSpoolerBackend::close(PrinterHandle handle)
{
    // Only the table entry goes and CUPS is told nothing, so endDoc has to come first. A second
    // close finds no entry and answers false.
    return m_open.remove(reinterpret_cast<quintptr>(handle)) > 0;
}

} // namespace spooler

/*
 * Runs printing for the application: it picks a transport by connection type, passes the work on
 * and reports progress through queued events. initialize() must succeed first, since it fills the
 * adapter table, the storage and the list of saved printers that the other operations use.
 * Discovery collects printers for a fixed time window, while connecting updates both the list in
 * memory and the storage. Most operations are coroutines that may resume after the manager is
 * gone, so they hold a QPointer to it and keep their own reference to the adapter across an await.
 */
#include "thermal_printing/core/printer_manager.h"

#include "core_package/logging/log_categories.h"
#include "thermal_printing/core/default_printer_adapters.h"
#include "thermal_printing/core/printer_adapter.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace thermal_printing {

namespace {

void console(const QString &line)
{
    qCDebug(core::lcPrinting).noquote() << line;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QString noAdapterFor(PrinterConnectionType type)
{
    return QStringLiteral("No adapter for ") + printedConnectionType(type);
}

} // namespace

PrinterManager &PrinterManager::instance()
{
    // Never released: transports, storage and listeners live as long as the process.
    static PrinterManager *const manager = std::make_unique<PrinterManager>().release();
    return *manager;
}

// An empty factory is replaced by the default one. Neither factory runs here: adapters and storage
// are first made in initialize().
PrinterManager::PrinterManager(AdapterFactory adapters, StorageFactory storage,
    PrinterManagerDurations durations, QObject *parent)
    : QObject(parent)
    , m_adapterFactory(adapters ? std::move(adapters) : AdapterFactory(&defaultPrinterAdapters))
    , m_storageFactory(storage ? std::move(storage) : StorageFactory(&PrinterStorage::create))
    , m_durations(durations)
{ }

PrinterManager::~PrinterManager() = default;

// Callers that arrive while another is initializing wait for it to finish. If that attempt
// succeeded they return at once; if it failed, a waiting caller finds m_initialized still false
// and makes an attempt of its own, while the first caller gets the exception.
QCoro::Task<> PrinterManager::initialize()
{
    QPointer<PrinterManager> self(this);
    // A loop rather than a single test: with two callers waiting on a failed attempt, the first to
    // resume sets m_initializing again, and the second has to go back to waiting.
    while (m_initializing) {
        co_await qCoro(this, &PrinterManager::initializeFinished);
        if (!self)
            co_return;
    }
    if (m_initialized)
        co_return;

    m_initializing = true;
    std::exception_ptr failure;
    try {
        // Kept in a local until the manager is known to be alive, since m_storage is a member.
        auto storage = co_await m_storageFactory();
        if (!self)
            co_return;
        m_storage = std::move(storage);
        m_adapters = m_adapterFactory();
        const auto saved = m_storage->getConnectedPrinters();
        // Saved printers are listed as they were stored; no transport is asked whether they can be
        // reached.
        m_connectedPrinters.append(saved);
        console(QStringLiteral("Reloading printer configurations from storage..."));
        console(QStringLiteral("Found %1 saved printers").arg(saved.size()));
        for (const auto &printer : saved)
            console(QStringLiteral("  - ") + printer.deviceName + QStringLiteral(": Paper size = ")
                + paperSizeText(printer.paperSize));
        m_initialized = true;
    } catch (...) {
        // Held back so that the flag is cleared and the waiting callers are woken on failure too,
        // before it is rethrown below.
        failure = std::current_exception();
    }
    // Must be cleared before the signal, because a waiting caller tests it as soon as it resumes.
    m_initializing = false;
    emit initializeFinished();
    if (failure)
        std::rethrow_exception(failure);
    emitEvent(
        PrinterEvent(QStringLiteral("PrinterManager initialized"), PrinterEventType::statusUpdate));
}

// Called at the top of coroutines, where the exception is stored in the task and reaches the
// caller when the task is awaited.
void PrinterManager::requireInitialized() const
{
    if (!m_initialized)
        throw PrinterManagerStateError();
}

BasePrinterAdapter *PrinterManager::adapterFor(PrinterConnectionType type) const
{
    const auto found = m_adapters.find(type);
    return found == m_adapters.end() ? nullptr : found->second.get();
}

// The event is moved into the queued call, so it does not depend on the caller's variables. Qt
// drops the call if the manager is destroyed before it is delivered.
void PrinterManager::emitEvent(PrinterEvent event)
{
    // Listeners hear of it once the emitting operation pauses, never in the middle of it.
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)] { emit printerEvent(event); }, Qt::QueuedConnection);
}

// Stops the transports one after another, each awaited before the next, and skips types without an
// adapter. Before initialize() the table is empty and this does nothing.
QCoro::Task<> PrinterManager::stopDiscovery()
{
    QPointer<PrinterManager> self(this);
    // Table order: Bluetooth, USB, network, Windows.
    const PrinterConnectionType order[]
        = {PrinterConnectionType::bluetooth, PrinterConnectionType::usb,
            PrinterConnectionType::network, PrinterConnectionType::windowsSystem};
    for (const auto type : order) {
        if (!self)
            co_return;
        auto found = m_adapters.find(type);
        if (found == m_adapters.end())
            continue;
        // The copied pointer keeps the adapter alive during the await even if the manager and its
        // table are destroyed.
        auto adapter = found->second;
        co_await adapter->stopDiscovery();
    }
}

// Stops earlier scans on every transport before it clears the list and starts the new one. A
// missing adapter, disabled Bluetooth or an exception during the scan is reported as an error
// event, and no completion event follows in those cases.
QCoro::Task<> PrinterManager::discoverPrinters(PrinterConnectionType type, bool isBle)
{
    requireInitialized();
    QPointer<PrinterManager> self(this);
    co_await stopDiscovery();
    if (!self)
        co_return;
    m_discoveredPrinters.clear();
    emitEvent(PrinterEvent::discoveryStarted(QStringLiteral("Discovering ")
        + connectionTypeText(type) + QStringLiteral(" printers...")));

    auto found = m_adapters.find(type);
    if (found == m_adapters.end()) {
        emitEvent(PrinterEvent::error(
            QStringLiteral("No adapter for type: ") + printedConnectionType(type)));
        co_return;
    }
    auto adapter = found->second; // kept alive for the whole run
    try {
        // Asked before the scan starts, so with Bluetooth off the caller gets the error at once
        // instead of waiting out an empty window.
        if (type == PrinterConnectionType::bluetooth) {
            const bool enabled = co_await transportSwitchedOn(adapter.get());
            if (!self)
                co_return;
            if (!enabled) {
                emitEvent(PrinterEvent::error(QStringLiteral("Bluetooth is disabled")));
                co_return;
            }
        }
        co_await runDiscovery(adapter.get(), isBle);
    } catch (const std::exception &e) {
        if (self)
            emitEvent(PrinterEvent::error(QStringLiteral("Discovery error: ") + errorText(e)));
    }
}

// The outcome is both returned and emitted as an event. Only a success changes the list and the
// storage; an exception from the transport is not caught here and goes to the caller.
QCoro::Task<PrintResult> PrinterManager::connectPrinter(ThermalPrinter printer)
{
    requireInitialized();
    QPointer<PrinterManager> self(this);
    emitEvent(PrinterEvent::connectionStarted(
        QStringLiteral("Connecting to ") + printer.deviceName + QStringLiteral("..."), printer));
    auto found = m_adapters.find(printer.connectionType);
    if (found == m_adapters.end()) {
        const auto result = PrintResult::error(noAdapterFor(printer.connectionType));
        emitEvent(PrinterEvent::connectionFailed(result.message, printer));
        co_return result;
    }
    auto adapter = found->second;
    const auto result = co_await adapter->connect(printer);
    if (!self)
        co_return result;
    if (result.success) {
        ThermalPrinter::Changes changes;
        changes.isConnected = true;
        const ThermalPrinter connected = printer.copyWith(changes);
        // The list in memory is updated before the await, so it already holds the printer while
        // the storage is still writing.
        putConnectedPrinter(connected);
        auto storage = m_storage;
        co_await storage->addConnectedPrinter(connected);
        if (!self)
            co_return result;
        emitEvent(PrinterEvent::connectionSucceeded(
            QStringLiteral("Connected to ") + printer.deviceName, printer));
    } else {
        emitEvent(PrinterEvent::connectionFailed(result.message, printer));
    }
    co_return result;
}

void PrinterManager::putConnectedPrinter(const ThermalPrinter &printer)
{
    // A printer already configured keeps its place, so reconnecting never changes which
    // printer comes first (and so receives the receipts).
    qsizetype place = -1;
    // Walks backwards so that removals do not shift the entries still to be visited, and place
    // ends as the lowest matching index. With ids A, B, C, B and a new B, indexes 3 and 1 are
    // removed, place is 1, and the insert gives A, B, C.
    for (qsizetype i = m_connectedPrinters.size() - 1; i >= 0; --i) {
        if (m_connectedPrinters.at(i).id != printer.id)
            continue;
        m_connectedPrinters.removeAt(i);
        place = i;
    }
    if (place < 0)
        m_connectedPrinters.append(printer);
    else
        m_connectedPrinters.insert(place, printer);
}

// The entry leaves the list only when the transport reports success; after a failure the list
// stays as it was.
QCoro::Task<PrintResult> PrinterManager::disconnectPrinter(ThermalPrinter printer)
{
    requireInitialized();
    QPointer<PrinterManager> self(this);
    auto found = m_adapters.find(printer.connectionType);
    if (found == m_adapters.end())
        co_return PrintResult::error(noAdapterFor(printer.connectionType));
    auto adapter = found->second;
    const auto result = co_await adapter->disconnect(printer);
    if (!self)
        co_return result;
    if (result.success) {
        m_connectedPrinters.removeIf(
            [&](const ThermalPrinter &entry) { return entry.id == printer.id; });
        emitEvent(PrinterEvent::disconnected(
            QStringLiteral("Disconnected from ") + printer.deviceName, printer));
    }
    co_return result;
}

// Tries a connection without events and without touching the manager's list or the storage. After
// its first await it uses only locals, so it needs no guard for the manager.
QCoro::Task<PrintResult> PrinterManager::probePrinter(ThermalPrinter printer)
{
    requireInitialized();
    auto found = m_adapters.find(printer.connectionType);
    if (found == m_adapters.end())
        co_return PrintResult::error(noAdapterFor(printer.connectionType));
    auto adapter = found->second;
    // Has to be asked before connect(), which may itself mark the printer as connected. A printer
    // that was already held is left connected; otherwise the probe undoes its own connection.
    const bool held = co_await adapter->isConnected(printer);
    const auto result = co_await adapter->connect(printer);
    if (result.success && !held)
        co_await adapter->disconnect(printer);
    co_return result;
}

// Passes the size to the storage only; the records in m_connectedPrinters are not changed here.
QCoro::Task<> PrinterManager::setPaperSize(PaperSize paperSize)
{
    requireInitialized();
    if (auto storage = m_storage)
        co_await storage->setPaperSize(paperSize);
}

// Turns the elements into bytes with the printer's own line width and paper size, then hands them
// to the transport. Exceptions from either step become a failed result, but the initialization
// check stands outside the try and still throws.
QCoro::Task<PrintResult> PrinterManager::printReceipt(
    ThermalPrinter printer, PrintElementList elements)
{
    requireInitialized();
    QPointer<PrinterManager> self(this);
    emitEvent(PrinterEvent::printStarted(QStringLiteral("Printing receipt..."), printer));
    QString failure;
    try {
        const QByteArray bytes = co_await ReceiptGenerator::generateReceiptBytes(
            std::move(elements), printer.charsPerLine, printer.paperSize);
        // Generating the bytes may suspend, so the manager is tested before its adapter table is
        // read.
        if (!self)
            co_return PrintResult::error(QStringLiteral("Print error: printer manager closed"));
        auto found = m_adapters.find(printer.connectionType);
        if (found == m_adapters.end()) {
            const auto result = PrintResult::error(noAdapterFor(printer.connectionType));
            emitEvent(PrinterEvent::printFailed(result.message, printer));
            co_return result;
        }
        auto adapter = found->second;
        const auto result = co_await adapter->print(printer, bytes);
        if (!self)
            co_return result;
        if (result.success)
            emitEvent(PrinterEvent::printCompleted(
                QStringLiteral("Receipt printed successfully"), printer));
        else
            emitEvent(PrinterEvent::printFailed(result.message, printer));
        co_return result;
    } catch (const std::exception &e) {
        failure = QStringLiteral("Print error: ") + errorText(e);
    }
    // The result is returned even when the manager is gone; only the event depends on it. An
    // exception with the text "jam" gives "Print error: jam" in both.
    if (self)
        emitEvent(PrinterEvent::printFailed(failure, printer));
    co_return PrintResult::error(failure);
}

// Sends the bytes as given. Unlike printReceipt() it catches nothing, so an exception from the
// transport reaches the caller.
QCoro::Task<PrintResult> PrinterManager::printRawBytes(ThermalPrinter printer, QByteArray bytes)
{
    requireInitialized();
    QPointer<PrinterManager> self(this);
    emitEvent(PrinterEvent::printStarted(QStringLiteral("Printing raw bytes..."), printer));
    auto found = m_adapters.find(printer.connectionType);
    if (found == m_adapters.end()) {
        const auto result = PrintResult::error(noAdapterFor(printer.connectionType));
        emitEvent(PrinterEvent::printFailed(result.message, printer));
        co_return result;
    }
    auto adapter = found->second;
    const auto result = co_await adapter->print(printer, bytes);
    if (!self)
        co_return result;
    if (result.success)
        emitEvent(PrinterEvent::printCompleted(QStringLiteral("Print completed"), printer));
    else
        emitEvent(PrinterEvent::printFailed(result.message, printer));
    co_return result;
}

// The print events come from printRawBytes(). An exception while generating or sending is turned
// into a "Test print error: " result here, without an event of its own.
QCoro::Task<PrintResult> PrinterManager::printTestReceipt(ThermalPrinter printer)
{
    requireInitialized();
    try {
        const QByteArray bytes = co_await ReceiptGenerator::generateTestReceipt(
            printer.charsPerLine, printer.paperSize);
        co_return co_await printRawBytes(printer, bytes);
    } catch (const std::exception &e) {
        co_return PrintResult::error(QStringLiteral("Test print error: ") + errorText(e));
    }
}

// Listens to the transport for the length of discoveryWindow, then stops it and reports the count.
// The adapter is a plain pointer, so the caller must hold a reference until this task ends.
QCoro::Task<> PrinterManager::runDiscovery(BasePrinterAdapter *adapter, bool isBle)
{
    QPointer<PrinterManager> self(this);
    QPointer<PrinterDiscoveryStream> stream = adapter->discover(isBle);
    // The subscription: a context object whose end cancels every connection of this run.
    auto subscription = std::make_unique<QObject>();
    // Without a stream nothing is collected, but the run still waits out the window and completes.
    if (stream) {
        connect(stream, &PrinterDiscoveryStream::printerFound, subscription.get(),
            [this](const ThermalPrinter &printer) {
                // Printers are told apart by id, and the first record wins: if a scan reports ids
                // A, B, A, the list holds A and B, and two discovery events are sent.
                const bool seen
                    = std::any_of(m_discoveredPrinters.cbegin(), m_discoveredPrinters.cend(),
                        [&](const ThermalPrinter &entry) { return entry.id == printer.id; });
                if (seen) {
                    console(QStringLiteral("[PrinterManager] Duplicate printer ignored: ")
                        + printer.deviceName);
                    return;
                }
                m_discoveredPrinters.append(printer);
                emitEvent(PrinterEvent::printerDiscovered(
                    QStringLiteral("Found ") + printer.deviceName, printer));
            });
        // An error from the stream is only logged and does not end the run, so printers found
        // before or after it still count.
        connect(
            stream, &PrinterDiscoveryStream::failed, subscription.get(), [](const QString &error) {
                console(QStringLiteral("[PrinterManager] Discovery error: ") + error);
            });
        connect(stream, &PrinterDiscoveryStream::finished, subscription.get(),
            [] { console(QStringLiteral("[PrinterManager] Discovery stream finished")); });
    }

    // The run lasts the whole window, whatever the stream does meanwhile.
    QTimer window;
    window.setSingleShot(true);
    window.start(m_durations.discoveryWindow);
    co_await qCoro(&window).waitForTimeout();
    // Ended before the transport is stopped, so nothing reported during the stop can still change
    // the list or the count given below.
    subscription.reset();
    if (!self)
        co_return;
    co_await adapter->stopDiscovery();
    if (!self)
        co_return;
    emitEvent(PrinterEvent::discoveryCompleted(
        QStringLiteral("Found %1 printers").arg(m_discoveredPrinters.size())));
}

} // namespace thermal_printing

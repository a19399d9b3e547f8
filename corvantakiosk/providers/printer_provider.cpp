/*
 * Stands between the printer manager and the kiosk's pages: it holds the configured and discovered
 * printers, the print settings and a status message, and emits changed() when they are updated.
 * Start-up goes through _startManager, which initialises the manager, subscribes to its events and
 * loads the settings; its caller then fills the printer list. Later events reach the same state
 * through _handlePrinterEvent. Receipts and kitchen tickets are built from templates and sent to
 * the first configured printer. Several coroutines hold a QPointer and stop if the provider was
 * destroyed during a co_await.
 */
#include "corvantakiosk/providers/printer_provider.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/prefs/preferences.h"
#include "thermal_printing/core/printer_manager.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/storage/printer_storage.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QPointer>

#include <stdexcept>

namespace corvanta {

using thermal_printing::PrinterEvent;
using thermal_printing::PrinterEventType;
using thermal_printing::PrintResult;
using thermal_printing::ThermalPrinter;

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

platform::Preferences &preferences()
{
    return platform::Preferences::instance();
}

// The receipt template configuration, when the installation provides a usable one.
std::optional<nlohmann::ordered_json> templateConfig()
{
    // A configuration that cannot be read counts as none, so the order receipt falls back to the
    // built-in template instead of failing.
    try {
        return thermal_printing::ReceiptTemplates::configFromPreferences(preferences());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

PrinterProvider::PrinterProvider(QObject *parent)
    : PrinterProvider(thermal_printing::PrinterManager::instance(), parent)
{ }

// The manager is held by reference, not owned, and must outlive the provider.
PrinterProvider::PrinterProvider(thermal_printing::PrinterManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{ }

PrinterProvider::~PrinterProvider() = default;

// --- Start-up and settings ----------------------------------------------------------------

void PrinterProvider::onInit()
{
    diag(QStringLiteral("=== Initializing PrinterProvider ==="));
    // The guard is passed as an argument, not captured: arguments are copied into the coroutine
    // frame, while captures live in the lambda object, which is destroyed while the coroutine may
    // still be suspended.
    runInBackground([](QPointer<PrinterProvider> self) -> QCoro::Task<> {
        co_await self->_startManager();
        if (!self)
            co_return;
        auto printers = self->m_manager.connectedPrinters();
        // Storage is the second source when the manager reports no printers; without storage the
        // list stays empty.
        if (printers.isEmpty()) {
            if (auto storage = self->m_manager.storage()) {
                printers = storage->getConnectedPrinters();
                diag(QStringLiteral("PrinterProvider.init: manager list empty, loaded %1 "
                                    "printer(s) from storage directly")
                         .arg(printers.size()));
            }
        }
        for (const auto &printer : printers)
            diag(QStringLiteral("Loaded printer ") + printer.deviceName
                + QStringLiteral(" with paper size: ")
                + thermal_printing::paperSizeText(printer.paperSize));
        // Must come after _startManager, whose reset empties the list.
        self->_setConnectedPrinters(printers);
        self->logPrinterStatus();
    }(this));
}

// The awaitable counterpart of onInit: exceptions reach the awaiting caller, and an empty manager
// list is taken as it is, without asking storage.
QCoro::Task<> PrinterProvider::init()
{
    diag(QStringLiteral("=== Initializing PrinterProvider via init() ==="));
    QPointer<PrinterProvider> self(this);
    co_await _startManager();
    if (!self)
        co_return;
    _setConnectedPrinters(m_manager.connectedPrinters());
    logPrinterStatus();
}

// Both start paths run this, interleaved at start-up: the manager initialises once, the
// subscription is made once, and each path replaces the lists rather than adding to them.
QCoro::Task<> PrinterProvider::_startManager()
{
    QPointer<PrinterProvider> self(this);
    co_await m_manager.initialize();
    if (!self)
        co_return;
    // No co_await stands between testing and setting the flag, so when two starts interleave only
    // the first connects. A second connection would handle every event twice.
    if (!m_subscribed) {
        connect(&m_manager, &thermal_printing::PrinterManager::printerEvent, this,
            &PrinterProvider::_handlePrinterEvent);
        m_subscribed = true;
    }
    // The reset precedes the loading, so the stored settings replace the defaults and not the
    // other way round.
    _resetState();
    co_await loadSavedSettings();
    if (!self)
        co_return;
    // Saved only after loading: before it, the flag holds the default true and would overwrite a
    // stored false.
    co_await _saveKotPrintSettings();
}

// Paper size, discovery flag and status message are left as they are.
void PrinterProvider::_resetState()
{
    m_discoveredPrinters.clear();
    m_connected.replace({});
    m_kitchenPrintsEnabled = true;
    m_kotPrintEnabled = true;
    m_kotPrintWithQr = true;
    emit changed();
}

void PrinterProvider::_setConnectedPrinters(const QList<ThermalPrinter> &printers)
{
    m_connected.replace(printers);
    emit changed();
}

void PrinterProvider::replaceConnectedPrinters(const QList<ThermalPrinter> &printers)
{
    _setConnectedPrinters(printers);
}

void PrinterProvider::appendConnectedPrinters(const QList<ThermalPrinter> &printers)
{
    m_connected.appendAll(printers);
    emit changed();
}

// An exception from loadPaperSize passes to the caller and leaves the settings after it unread, at
// the defaults set by _resetState during start-up.
QCoro::Task<> PrinterProvider::loadSavedSettings()
{
    QPointer<PrinterProvider> self(this);
    co_await loadPaperSize();
    if (!self)
        co_return;
    co_await loadKotPrintSettings();
    if (!self)
        co_return;
    co_await loadKitchenPrintSettings();
    if (!self)
        co_return;
    m_kotPrintWithQr = preferences().getBool(QLatin1String(kKotPrintWithQrKey)).value_or(true);
    diag(QStringLiteral("Loaded all printer settings"));
    emit changed();
}

QCoro::Task<> PrinterProvider::loadPaperSize()
{
    QPointer<PrinterProvider> self(this);
    // The size kept in storage comes first; the preference, with "80" when unset, serves only
    // while the manager has no storage.
    if (auto storage = m_manager.storage()) {
        m_paperSize = storage->getPaperSize();
    } else {
        // Without storage the manager is not initialised: handing it the size raises its
        // state error to the caller.
        const auto size = thermal_printing::paperSizeFromText(
            preferences().getString(QLatin1String(kPaperSizeKey)).value_or(QStringLiteral("80")));
        // Set before the call, so the provider keeps the preferred size even when setPaperSize
        // raises.
        m_paperSize = size;
        co_await m_manager.setPaperSize(size);
        if (!self)
            co_return;
    }
    diag(QStringLiteral("Loaded paper size: ") + paperSizeText());
    emit changed();
}

QCoro::Task<> PrinterProvider::loadKotPrintSettings()
{
    // A key that was never written counts as switched on.
    m_kotPrintEnabled = preferences().getBool(QLatin1String(kKotPrintEnabledKey)).value_or(true);
    diag(QStringLiteral("Loaded KOT print setting: ") + yesNo(m_kotPrintEnabled));
    emit changed();
    co_return;
}

QCoro::Task<> PrinterProvider::loadKitchenPrintSettings()
{
    // Reads the same key as loadKotPrintSettings, so a stored false switches both flags off, which
    // is what printKitchenReceipt needs to skip a ticket.
    m_kitchenPrintsEnabled
        = preferences().getBool(QLatin1String(kKotPrintEnabledKey)).value_or(true);
    diag(QStringLiteral("Loaded kitchen prints setting: ") + yesNo(m_kitchenPrintsEnabled));
    emit changed();
    co_return;
}

QCoro::Task<> PrinterProvider::_saveKotPrintSettings()
{
    // Written only when it changes: a kiosk provisioned with kitchen tickets off keeps them
    // off from one start to the next.
    const auto key = QLatin1String(kKotPrintEnabledKey);
    // Compares an optional with a bool: a missing key equals neither value, so the first start
    // writes the setting.
    if (preferences().getBool(key) == m_kotPrintEnabled)
        co_return;
    if (!preferences().setBool(key, m_kotPrintEnabled)) {
        // The preferences say why; the setting holds for this run.
        diag(QStringLiteral("KOT print setting not saved"));
        co_return;
    }
    diag(QStringLiteral("Saved KOT print setting: ") + yesNo(m_kotPrintEnabled));
}

// Names the printer that receives the receipts, or gives an empty string when none is configured.
QString PrinterProvider::firstPrinterName() const
{
    return m_connected.isEmpty() ? QString() : m_connected.printers().first().deviceName;
}

void PrinterProvider::logPrinterStatus() const
{
    diag(QStringLiteral("=== Printer Status ==="));
    diag(QStringLiteral("Connected printers: ") + QString::number(m_connected.rowCount()));
    diag(QStringLiteral("Discovered printers: ") + QString::number(m_discoveredPrinters.size()));
    diag(QStringLiteral("Is discovering: ") + yesNo(m_isDiscovering));
    diag(QStringLiteral("Paper size: ") + paperSizeText());
    diag(QStringLiteral("Kitchen prints enabled: ") + yesNo(m_kitchenPrintsEnabled));
    diag(QStringLiteral("KOT print enabled: ") + yesNo(m_kotPrintEnabled));
    diag(QStringLiteral("KOT print with QR: ") + yesNo(m_kotPrintWithQr));
    diag(QStringLiteral("===================="));
}

// --- Manager events -----------------------------------------------------------------------

void PrinterProvider::_handlePrinterEvent(const PrinterEvent &event)
{
    diag(QStringLiteral("[PrinterProvider] Event received: ")
        + thermal_printing::printerEventTypeName(event.type) + QStringLiteral(" - ")
        + event.message);
    // A break leads to changed() at the end; a return is for events that altered no state.
    switch (event.type) {
    case PrinterEventType::discoveryStarted:
        // The same reset as in discoverPrinters, so a run known only by its event also begins with
        // an empty list.
        m_isDiscovering = true;
        m_discoveredPrinters.clear();
        break;
    case PrinterEventType::printerDiscovered:
        if (!event.printer)
            return;
        // The first report of an id stays; later ones are dropped even when their details differ.
        if (std::any_of(m_discoveredPrinters.cbegin(), m_discoveredPrinters.cend(),
                [&](const ThermalPrinter &entry) { return entry.id == event.printer->id; })) {
            diag(QStringLiteral("[PrinterProvider] Duplicate ignored - ")
                + event.printer->deviceName);
            return;
        }
        m_discoveredPrinters.append(*event.printer);
        diag(QStringLiteral("[PrinterProvider] Added to list - Total discovered: %1")
                 .arg(m_discoveredPrinters.size()));
        break;
    case PrinterEventType::discoveryCompleted:
        m_isDiscovering = false;
        break;
    case PrinterEventType::connectionSucceeded: {
        if (!event.printer)
            return;
        // A printer already configured keeps its place, so a reconnect never changes which
        // printer receives the receipts.
        const int place = m_connected.rowOf(event.printer->id);
        if (place < 0) {
            m_connected.append(*event.printer);
        } else {
            m_connected.setAt(place, *event.printer);
            // rowOf gave the first row of this id, so other rows with it can only lie further
            // down. With ids A, B, A and place 0, row 2 goes and A, B remain.
            QList<ThermalPrinter> rows = m_connected.printers();
            bool twice = false;
            // Counts down so that removing a row does not shift those still to be checked, and
            // stops before the row just updated.
            for (qsizetype i = rows.size() - 1; i > place; --i) {
                if (rows.at(i).id == event.printer->id) {
                    rows.removeAt(i);
                    twice = true;
                }
            }
            // The model is replaced only when a duplicate was found; otherwise setAt has already
            // announced the change.
            if (twice)
                m_connected.replace(rows);
        }
        diag(QStringLiteral("[PrinterProvider] Printer connected: ") + event.printer->deviceName
            + QStringLiteral(" with paper size: ")
            + thermal_printing::paperSizeText(event.printer->paperSize));
        break;
    }
    case PrinterEventType::disconnected:
        if (!event.printer)
            return;
        m_connected.removeId(event.printer->id);
        break;
    case PrinterEventType::printCompleted:
        m_statusMessage = QStringLiteral("Print completed successfully");
        break;
    case PrinterEventType::printFailed:
        m_statusMessage = QStringLiteral("Print failed: ") + event.message;
        break;
    case PrinterEventType::error:
        // An error ends the discovery run as surely as its completion does.
        m_isDiscovering = false;
        m_statusMessage = QStringLiteral("Error: ") + event.message;
        break;
    case PrinterEventType::connectionStarted:
    case PrinterEventType::connectionFailed:
    case PrinterEventType::printStarted:
    case PrinterEventType::statusUpdate:
        return;
    }
    emit changed();
}

// --- Printers -----------------------------------------------------------------------------

bool PrinterProvider::_isConnected(const QString &id) const
{
    return m_connected.rowOf(id) >= 0;
}

QCoro::Task<> PrinterProvider::discoverPrinters(
    thermal_printing::PrinterConnectionType type, bool isBle)
{
    QPointer<PrinterProvider> self(this);
    // Set before the manager is called, so pages show the search at once instead of waiting for
    // the first event.
    m_isDiscovering = true;
    m_discoveredPrinters.clear();
    emit changed();
    QString failure;
    try {
        co_await m_manager.discoverPrinters(type, isBle);
        // A normal return leaves m_isDiscovering alone, because the discoveryCompleted or error
        // event clears it. Only an exception is handled below, since no such event need follow it.
        co_return;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("[PrinterProvider] Error discovering printers: ") + failure);
    if (!self)
        co_return;
    m_isDiscovering = false;
    emit changed();
}

void PrinterProvider::addDiscoveredPrinter(const ThermalPrinter &printer)
{
    // The same rule as for discovered printers in _handlePrinterEvent: one entry for an id, the
    // first one kept.
    if (!std::any_of(m_discoveredPrinters.cbegin(), m_discoveredPrinters.cend(),
            [&](const ThermalPrinter &entry) { return entry.id == printer.id; })) {
        m_discoveredPrinters.append(printer);
        emit changed();
    }
    diag(QStringLiteral("Added discovered printer: ") + printer.deviceName);
}

// The printer is taken by value so that the coroutine frame owns it; a reference could dangle once
// the caller moves on during a suspension.
QCoro::Task<PrintResult> PrinterProvider::connectPrinter(ThermalPrinter printer)
{
    QPointer<PrinterProvider> self(this);
    QString failure;
    try {
        const PrintResult result = co_await m_manager.connectPrinter(printer);
        // Only storage is written here; the row in m_connected comes from the connectionSucceeded
        // event. The result is returned even if the provider is gone, but then nothing is saved.
        if (result.success && self)
            co_await savePrinterSettings(printer);
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("Error connecting to printer: ") + failure);
    co_return PrintResult::error(QStringLiteral("Connection failed: ") + failure);
}

// Stores nothing, and unlike connectPrinter lets an exception from the manager reach the caller.
QCoro::Task<PrintResult> PrinterProvider::probePrinter(ThermalPrinter printer)
{
    co_return co_await m_manager.probePrinter(std::move(printer));
}

// Writes the whole configured list with this printer merged in, and leaves m_connected untouched.
// Without storage it does nothing.
QCoro::Task<> PrinterProvider::savePrinterSettings(ThermalPrinter printer)
{
    auto storage = m_manager.storage();
    if (!storage)
        co_return;
    // Works on a copy, in which the printer replaces the entry with its id or goes to the end, as
    // its row may not be in the list yet.
    auto printers = m_connected.printers();
    auto place = std::find_if(printers.begin(), printers.end(),
        [&](const ThermalPrinter &entry) { return entry.id == printer.id; });
    if (place == printers.end())
        printers.append(printer);
    else
        *place = printer;
    // Counted before the list is moved away, because the log line after the save still needs the
    // number.
    const auto count = printers.size();
    co_await storage->saveConnectedPrinters(std::move(printers));
    diag(QStringLiteral("Saved printer ") + printer.deviceName
        + QStringLiteral(" to storage (%1 total printers)").arg(count));
}

// Changes a printer that is already configured; an unknown id is logged and ignored. Failures are
// logged and not reported to the caller.
QCoro::Task<> PrinterProvider::updatePrinterConfig(ThermalPrinter printer)
{
    QPointer<PrinterProvider> self(this);
    QString failure;
    try {
        const int place = m_connected.rowOf(printer.id);
        if (place < 0) {
            diag(QStringLiteral("Printer not found in connected printers list"));
            co_return;
        }
        // The row changes before storage is written, so pages show the new values at once and keep
        // them for this run even if saving fails.
        m_connected.setAt(place, printer);
        emit changed();
        co_await savePrinterSettings(printer);
        // m_manager is a member, so it may be read again only while the provider exists.
        if (!self)
            co_return;
        if (auto storage = m_manager.storage()) {
            co_await storage->addConnectedPrinter(printer);
            diag(QStringLiteral("Updated printer config in storage"));
        }
        co_return;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("Error updating printer config: ") + failure);
}

QCoro::Task<PrintResult> PrinterProvider::disconnectPrinter(ThermalPrinter printer)
{
    QPointer<PrinterProvider> self(this);
    QString failure;
    try {
        const PrintResult result = co_await m_manager.disconnectPrinter(printer);
        // The disconnected event may have removed the row already; removeId then finds nothing and
        // sends no signal.
        if (result.success && self)
            co_await removeConnectedPrinter(printer);
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    co_return PrintResult::error(QStringLiteral("Disconnection failed: ") + failure);
}

// Takes the printer off the list in memory only; storage is not written here.
QCoro::Task<> PrinterProvider::removeConnectedPrinter(ThermalPrinter printer)
{
    m_connected.removeId(printer.id);
    emit changed();
    diag(QStringLiteral("Removed connected printer: ") + printer.deviceName);
    co_return;
}

// --- Printing -----------------------------------------------------------------------------

QCoro::Task<PrintResult> PrinterProvider::printOrderReceipt(Json receiptData)
{
    QString failure;
    try {
        // Thrown inside the try so that it ends like other failures: the caller gets the result
        // "Print error: Exception: No printer connected", not an exception.
        if (m_connected.isEmpty())
            throw std::runtime_error("Exception: No printer connected");
        // A copy, because events can change the list while the coroutine is suspended.
        const ThermalPrinter printer = m_connected.printers().first();
        // The layout chosen next follows this printer's own paper size, not the general
        // m_paperSize.
        const auto config = templateConfig();
        // The parser works on its own copy, so the shared built-in list never changes.
        const Json templateList = config
            ? thermal_printing::ReceiptTemplates::buildFromConfig(*config, printer.paperSize)
            : thermal_printing::ReceiptTemplates::getTemplate(printer.paperSize);
        const thermal_printing::ReceiptTemplateParser parser(templateList);
        auto elements = co_await parser.parseTemplate(std::move(receiptData));
        const PrintResult result = co_await m_manager.printReceipt(printer, std::move(elements));
        diag(result.success ? QStringLiteral("Order receipt printed successfully")
                            : QStringLiteral("Order receipt print failed: ") + result.message);
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("Error printing order receipt: ") + failure);
    diag(captureStackTrace());
    co_return PrintResult::error(QStringLiteral("Print error: ") + failure);
}

QCoro::Task<PrintResult> PrinterProvider::printKitchenReceipt(Json kitchenData)
{
    QString failure;
    try {
        // Checked before the settings, so a missing printer is an error even when kitchen printing
        // is off.
        if (m_connected.isEmpty())
            throw std::runtime_error("Exception: No printer connected");
        // One flag is enough to print; only with both off is the ticket skipped. The skip counts
        // as success, so callers do not report a failure.
        if (!m_kotPrintEnabled && !m_kitchenPrintsEnabled) {
            diag(QStringLiteral("KOT printing is disabled, skipping"));
            co_return PrintResult::ok(QStringLiteral("KOT printing disabled"));
        }
        const ThermalPrinter printer = m_connected.printers().first();
        const auto templateList = thermal_printing::ReceiptTemplates::getKotTemplate(
            printer.paperSize, templateConfig());
        // The caller's map stays as it was: the notes are completed on a copy.
        Json data = kitchenData.is_object() ? std::move(kitchenData) : Json::object();
        // data is a map by now, as other input was replaced by an empty one. The notes must be
        // completed before parsing, since the template is filled from this map.
        thermal_printing::KotNotes::ensure(data);
        const thermal_printing::ReceiptTemplateParser parser(*templateList);
        auto elements = co_await parser.parseTemplate(std::move(data));
        const PrintResult result = co_await m_manager.printReceipt(printer, std::move(elements));
        diag(result.success ? QStringLiteral("Kitchen receipt printed successfully")
                            : QStringLiteral("Kitchen receipt print failed: ") + result.message);
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("Error printing kitchen receipt: ") + failure);
    co_return PrintResult::error(QStringLiteral("Print error: ") + failure);
}

// Prints a test page on a printer that need not be configured. One that is not is connected just
// for the test and disconnected afterwards; a configured one keeps its connection.
QCoro::Task<PrintResult> PrinterProvider::printTestReceipt(ThermalPrinter printer)
{
    QPointer<PrinterProvider> self(this);
    auto &manager = m_manager; // outlives this provider
    // Read before connecting, because the connectionSucceeded event adds the printer to the list
    // and it would then pass for a configured one.
    const bool wasConfigured = _isConnected(printer.id);
    QString failure;
    try {
        if (!wasConfigured) {
            const PrintResult connected = co_await manager.connectPrinter(printer);
            if (!connected.success)
                co_return PrintResult::error(
                    QStringLiteral("Connection failed: ") + connected.message);
        }
        const PrintResult result = co_await manager.printTestReceipt(printer);
        // Goes through the local reference and a local flag, so it also works when the provider
        // was destroyed during the print.
        if (!wasConfigured)
            co_await manager.disconnectPrinter(printer);
        co_return result;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    diag(QStringLiteral("Error printing test receipt: ") + failure);
    // Stands outside the catch block because co_await is not allowed in a handler. self is tested
    // first, since _isConnected reads the provider's list.
    if (self && !_isConnected(printer.id)) {
        // A failure while disconnecting is swallowed, so the caller still gets the error that
        // stopped the test.
        try {
            co_await manager.disconnectPrinter(printer);
        } catch (const std::exception &) { }
    }
    co_return PrintResult::error(QStringLiteral("Test print failed: ") + failure);
}

} // namespace corvanta

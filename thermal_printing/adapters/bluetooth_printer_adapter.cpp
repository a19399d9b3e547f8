/*
 * Connects, writes and disconnects Bluetooth printers as coroutines, with print() going through
 * all three steps for each job. m_connected remembers the printers whose link was opened, and
 * m_found passes discovered ones to the subscriber. The adapter may be destroyed while a coroutine
 * waits, so those that touch members afterwards check a QPointer first. connect, disconnect and
 * print turn standard exceptions into error results, whereas ensureBluetoothEnabled lets them
 * reach its caller.
 */
#include "thermal_printing/adapters/bluetooth_printer_adapter.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace thermal_printing {

namespace {

// Waits without blocking the event loop. The timer lives in the coroutine's frame and so lasts
// until it fires. Qt's default coarse timers may be some percent off, hence the precise type.
QCoro::Task<void> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
}

} // namespace

BluetoothPrinterAdapter::BluetoothPrinterAdapter(QObject *parent)
    : BasePrinterAdapter(parent)
    , m_service(&SecureBluetoothService::instance())
{ }

// Builds a service of its own on the given messenger instead of using the shared instance.
// m_service then points into m_ownService, which must therefore be initialised first.
BluetoothPrinterAdapter::BluetoothPrinterAdapter(
    platform::Messenger *messenger, Durations durations, QObject *parent)
    : BasePrinterAdapter(parent)
    , m_ownService(std::make_unique<SecureBluetoothService>(messenger))
    , m_service(m_ownService.get())
    , m_library(messenger)
    , m_durations(durations)
{ }

QCoro::Task<bool> BluetoothPrinterAdapter::ensureBluetoothEnabled()
{
    SecureBluetoothService *service = m_service;
    const bool enabled = co_await service->isBluetoothEnabled();
    if (enabled)
        co_return true;
    qInfo() << "[BluetoothPrinterAdapter] Bluetooth is off, asking to switch it on";
    co_return co_await service->enableBluetooth();
}

// Each call gets a new run number, which makes an earlier run stale. If run 1 still waits when
// discover is called again, m_discoveryRun becomes 2, and run 1 adds nothing when it resumes. The
// returned stream is a member of the adapter and is reused by later calls.
PrinterDiscoveryStream *BluetoothPrinterAdapter::discover(bool ble)
{
    m_discoveryRun = ++m_runsStarted;
    // The task is not awaited: QCoro starts a coroutine at once and lets it go on after the
    // returned task is dropped. That is why runDiscovery handles its own errors.
    runDiscovery(m_discoveryRun, ble);
    return &m_found;
}

QCoro::Task<void> BluetoothPrinterAdapter::runDiscovery(int run, bool ble)
{
    QPointer<BluetoothPrinterAdapter> self(this);
    QStringList names;
    try {
        // This platform serves Bluetooth discovery with its network discovery.
        names = co_await m_library.networkPrinters();
    } catch (const std::exception &error) {
        qWarning() << "[BluetoothPrinterAdapter] Discovery error:" << error.what();
        if (self && m_discoveryRun == run)
            m_found.addError(QString::fromUtf8(error.what()));
        co_return;
    }
    qInfo() << "[BluetoothPrinterAdapter] Discovery finished";
    for (const QString &name : names) {
        // Checked before each name, so a stop or a newer run also cuts off a list that is partly
        // delivered.
        if (!self || m_discoveryRun != run)
            co_return;
        ThermalPrinter printer;
        // No address is passed, so the id contains the current time, and the same name gets a
        // different id in another discovery.
        printer.id = ThermalPrinter::generateId(name, PrinterConnectionType::bluetooth);
        printer.deviceName = name;
        printer.advName = name;
        printer.connectionType = PrinterConnectionType::bluetooth;
        printer.bluetoothMode = ble ? BluetoothMode::ble : BluetoothMode::classic;
        m_found.add(printer);
    }
}

QCoro::Task<void> BluetoothPrinterAdapter::stopDiscovery()
{
    // Run numbers start at 1, so 0 matches none. A lookup already under way still finishes, but
    // its names are dropped.
    m_discoveryRun = 0;
    co_return;
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::connect(ThermalPrinter printer)
{
    QPointer<BluetoothPrinterAdapter> self(this);
    SecureBluetoothService *service = m_service;
    const Durations durations = m_durations;
    try {
        // Must come first, since the address is dereferenced further down.
        if (!printer.address || printer.address->isEmpty())
            co_return PrintResult::error(QStringLiteral("Printer address is null or empty"));
        const bool enabled = co_await service->isBluetoothEnabled();
        if (!enabled) {
            qInfo() << "[BluetoothPrinterAdapter] Bluetooth is off, asking to switch it on";
            const bool switchedOn = co_await service->enableBluetooth();
            if (!switchedOn) {
                co_return PrintResult::error(QStringLiteral(
                    "Bluetooth is turned off. Please enable Bluetooth and try again."));
            }
            // Waited only when Bluetooth was switched on just now; an adapter that was already on
            // goes straight to connecting.
            co_await pause(durations.settleAfterEnable);
        }
        bool connected = false;
        // A printer with no mode set counts as classic, because isBle is true for
        // BluetoothMode::ble alone.
        if (isBle(printer)) {
            connected = co_await service->connectBle(*printer.address);
        } else {
            connected = co_await service->connectClassic(*printer.address);
            if (connected)
                co_await pause(durations.settleAfterClassicConnect);
        }
        // With the adapter gone there is no m_connected to record the link in, so this is reported
        // as a failure even if the link came up.
        if (!connected || !self)
            co_return PrintResult::error(QStringLiteral("Connection failed"));
        m_connected.insert(printer.id, connectedCopy(printer));
        co_return PrintResult::ok(QStringLiteral("Connected to ") + printer.deviceName);
    } catch (const std::exception &error) {
        co_return PrintResult::error(
            QStringLiteral("Connection error: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::disconnect(ThermalPrinter printer)
{
    QPointer<BluetoothPrinterAdapter> self(this);
    SecureBluetoothService *service = m_service;
    try {
        // The answer does not matter: the printer is forgotten either way.
        if (isBle(printer))
            co_await service->disconnectBle(printer.address);
        else
            co_await service->disconnectClassic();
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::ok(QStringLiteral("Disconnected from ") + printer.deviceName);
    } catch (const std::exception &error) {
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::error(
            QStringLiteral("Disconnect error: ") + QString::fromUtf8(error.what()));
    }
}

// Opens a new link for each job, even if m_connected already lists the printer. The outcome is
// decided by the write: it is kept in `written` across the disconnect, whose own result is
// ignored.
QCoro::Task<PrintResult> BluetoothPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    QPointer<BluetoothPrinterAdapter> self(this);
    SecureBluetoothService *service = m_service;
    try {
        const PrintResult connected = co_await connect(printer);
        if (!connected.success)
            co_return PrintResult::error(QStringLiteral("Failed to connect: ") + connected.message);
        bool written = false;
        // connect() has already refused a missing address, so the empty fallback is not reached
        // here.
        if (isBle(printer))
            written = co_await service->writeBle(printer.address.value_or(QString()), bytes);
        else
            written = co_await service->writeClassic(bytes);
        if (self)
            co_await disconnect(printer);
        co_return written ? PrintResult::ok(QStringLiteral("Print completed"))
                          : PrintResult::error(QStringLiteral("Print failed"));
    } catch (const std::exception &error) {
        if (self)
            m_connected.remove(printer.id);
        co_return PrintResult::error(
            QStringLiteral("Print error: ") + QString::fromUtf8(error.what()));
    }
}

// Answers from the adapter's own record and does not ask the device, so a link lost from outside
// goes unnoticed.
QCoro::Task<bool> BluetoothPrinterAdapter::isConnected(ThermalPrinter printer)
{
    co_return m_connected.contains(printer.id);
}

} // namespace thermal_printing

/*
 * Feeds the drawer from two list models and runs the work behind its buttons as coroutines on the
 * printer provider. Discovery hands nothing back to its caller: the provider's change signal runs
 * refreshFound(), which copies the printer lists and the discovering flag into the drawer's own
 * state. Found and hand-typed printers meet in connectAndAdd(), which connects first, then saves,
 * then updates the configuration. Connecting and testing can outlast the drawer, so both take
 * guarded pointers before their first wait and check them afterwards.
 */
#include "corvantakiosk/views/settings/add_printer_drawer_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/list_rows.h"
#include "corvantakiosk/views/settings/printer_settings_rules.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

using thermal_printing::PrintResult;
using thermal_printing::ThermalPrinter;
namespace rules = printer_settings;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// ---- Models ----------------------------------------------------------------------------------

PrinterInterfaceModel::PrinterInterfaceModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int PrinterInterfaceModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is one of the rows, and rows of a flat list have no children; the list's own
    // count belongs to the invalid root index.
    return parent.isValid() ? 0 : int(rules::interfaceEntries().size());
}

QVariant PrinterInterfaceModel::data(const QModelIndex &index, int role) const
{
    // Also turns away an index whose row is past the end, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &entry = rules::interfaceEntries().at(index.row());
    if (role == LabelRole)
        return entry.label;
    if (role == IconNameRole)
        return entry.iconName;
    return {};
}

QHash<int, QByteArray> PrinterInterfaceModel::roleNames() const
{
    return {{LabelRole, "label"}, {IconNameRole, "iconName"}};
}

FoundPrinterModel::FoundPrinterModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int FoundPrinterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FoundPrinterModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ThermalPrinter &printer = m_rows.at(index.row());
    switch (role) {
    case PrinterIdRole:
        return printer.id;
    case DeviceNameRole:
        return printer.deviceName;
    case AddressRole:
        return printer.address.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> FoundPrinterModel::roleNames() const
{
    return {{PrinterIdRole, "printerId"}, {DeviceNameRole, "deviceName"}, {AddressRole, "address"}};
}

void FoundPrinterModel::replace(QList<ThermalPrinter> printers)
{
    // Taken before the replacement, because m_rows holds the new list afterwards. Swapping two
    // printers for two others therefore sends no countChanged.
    const auto before = m_rows.size();
    // The first comparison decides whether two entries are the same printer, the second whether
    // its content is unchanged: one id with a different JSON form answers true, then false.
    ListRows::replace(
        *this, m_rows, std::move(printers),
        [](const ThermalPrinter &a, const ThermalPrinter &b) { return a.id == b.id; },
        [](const ThermalPrinter &a, const ThermalPrinter &b) { return a.toJson() == b.toJson(); });
    if (m_rows.size() != before)
        emit countChanged();
}

// ---- The drawer ------------------------------------------------------------------------------

AddPrinterDrawerController::AddPrinterDrawerController(QObject *parent)
    : AddPrinterDrawerController(
        platform::ServiceRegistry::instance().tryFind<PrinterProvider>(), Durations {}, parent)
{ }

AddPrinterDrawerController::AddPrinterDrawerController(
    PrinterProvider *provider, Durations durations, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_durations(durations)
{
    // Without single shot the timer would repeat and start a new discovery at every interval.
    m_firstDiscovery.setSingleShot(true);
    connect(&m_firstDiscovery, &QTimer::timeout, this, &AddPrinterDrawerController::discover);
    if (m_provider) {
        connect(
            m_provider, &PrinterProvider::changed, this, &AddPrinterDrawerController::refreshFound);
    }
    // The signal only reports later changes, so what the provider already knows is read here once.
    refreshFound();
}

bool AddPrinterDrawerController::isNetwork() const
{
    // m_selected is in range because selectInterface() turns away other values; its start value 0
    // needs at least one entry.
    return rules::interfaceEntries().at(m_selected).type
        == thermal_printing::PrinterConnectionType::network;
}

bool AddPrinterDrawerController::isDiscovering() const
{
    return m_discovering;
}

void AddPrinterDrawerController::refreshFound()
{
    if (!m_provider)
        return;
    m_found.replace(
        rules::listedPrinters(m_provider->discoveredPrinters(), m_provider->connectedPrinters()));
    const bool discovering = m_provider->isDiscovering();
    // The provider's signal also arrives for list changes, so the flag is compared with the last
    // one seen and announced only when it flips. It is stored before the signal, so a handler
    // reads the new value.
    if (discovering != m_discovering) {
        m_discovering = discovering;
        emit discoveringChanged();
    }
}

void AddPrinterDrawerController::start()
{
    // Calling this again during the delay restarts it: with 300 ms, calls at 0 and 200 ms give one
    // discovery at 500 ms.
    m_firstDiscovery.start(m_durations.firstDiscovery);
}

void AddPrinterDrawerController::selectInterface(int index)
{
    if (index < 0 || index >= int(rules::interfaceEntries().size()))
        return;
    // Tapping the transport already selected sends no signal but still reaches discover() below,
    // which makes it a way to search again.
    if (index != m_selected) {
        m_selected = index;
        emit selectedIndexChanged();
    }
    diag(QStringLiteral("[AddPrinter] Connection type: ")
        + rules::interfaceEntries().at(m_selected).label);
    discover();
}

void AddPrinterDrawerController::discover()
{
    if (!m_provider)
        return;
    const auto &entry = rules::interfaceEntries().at(m_selected);
    runInBackground(m_provider->discoverPrinters(entry.type, entry.isBle));
}

void AddPrinterDrawerController::notice(bool success, const QString &message)
{
    platform::Notices::instance().showNotice(success ? tr("Success") : tr("Error"), message,
        platform::Notices::Position::Bottom, 3000,
        success ? platform::Notices::Kind::Success : platform::Notices::Kind::Error);
}

void AddPrinterDrawerController::setTesting(bool testing)
{
    if (m_testing == testing)
        return;
    m_testing = testing;
    emit testingChanged();
}

// Once a printer is connected and saved the host hears of it and the drawer closes; a failure
// keeps the drawer open with its fields as they were. A result that arrives after the drawer
// has closed still shows its notice and still tells the host.
QCoro::Task<> AddPrinterDrawerController::connectAndAdd(ThermalPrinter printer)
{
    // Copied into the coroutine before it first suspends. After a wait the drawer may be gone, so
    // the code below uses only these locals, its own copy of the printer and static functions.
    QPointer<AddPrinterDrawerController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    QPointer<QObject> host = m_host;
    try {
        // Thrown inside the try so that a missing provider ends in the same error notice as a
        // failure raised by the provider.
        if (!provider)
            throw std::runtime_error("no printer provider");
        const PrintResult result = co_await provider->connectPrinter(printer);
        // A refused connection comes back as a result, not an exception, and leaves before
        // anything is saved.
        if (!result.success) {
            notice(false, tr("Connection failed: ") + result.message);
            co_return;
        }
        // The provider can be destroyed during any wait, so the pointer is tested again before
        // each further call.
        if (!provider)
            throw std::runtime_error("the printer provider is gone");
        // If this or the next step throws, the host is not told and the drawer stays open,
        // although the connection itself has succeeded.
        co_await provider->savePrinterSettings(printer);
        if (!provider)
            throw std::runtime_error("the printer provider is gone");
        co_await provider->updatePrinterConfig(printer);
        notice(true, tr("Printer connected successfully"));
        // Called by name, so the host needs no common base class, only an invokable printerAdded()
        // without arguments.
        if (host)
            QMetaObject::invokeMethod(host.data(), "printerAdded");
        if (self)
            emit self->closeRequested();
        co_return;
    } catch (const std::exception &error) {
        notice(false, tr("Error: ") + errorText(error));
    }
}

void AddPrinterDrawerController::addFoundPrinter(const QString &printerId)
{
    // An id that has left the list since the tap matches nothing and is ignored. The match is
    // passed by value, so a later refresh of the list cannot change the printer being added.
    for (const ThermalPrinter &printer : m_found.printers()) {
        if (printer.id == printerId) {
            runInBackground(connectAndAdd(printer));
            return;
        }
    }
}

QCoro::Task<> AddPrinterDrawerController::runManualAdd()
{
    if (const auto problem = rules::addressProblem(m_address)) {
        notice(false, *problem);
        co_return;
    }
    // The fields are read before the wait and nothing of the drawer is touched after it, so no
    // guard is needed here.
    co_await connectAndAdd(rules::manualNetworkPrinter(m_address, m_port, m_name));
}

void AddPrinterDrawerController::addManualNetworkPrinter()
{
    runInBackground(runManualAdd());
}

// A test reaches the address through the network transport and closes again: the address
// joins neither the configured nor the saved printers.
QCoro::Task<> AddPrinterDrawerController::runConnectionTest()
{
    // Checked before the testing flag is raised, so this early return cannot leave it on.
    if (const auto problem = rules::addressProblem(m_address)) {
        notice(false, *problem);
        co_return;
    }
    QPointer<AddPrinterDrawerController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    setTesting(true);
    // Built before the wait: edits to the fields during the test do not affect it.
    const ThermalPrinter printer = rules::testNetworkPrinter(m_address, m_port);
    try {
        if (!provider)
            throw std::runtime_error("no printer provider");
        const PrintResult result = co_await provider->probePrinter(printer);
        if (result.success)
            notice(true, tr("Connection successful! Printer is reachable."));
        else
            notice(false, tr("Connection failed: ") + result.message);
    } catch (const std::exception &error) {
        notice(false, tr("Test failed: ") + errorText(error));
    }
    // Success, refusal and exception all come through here, so the flag is lowered whatever the
    // outcome, provided the drawer still exists.
    if (self)
        setTesting(false);
}

void AddPrinterDrawerController::testConnection()
{
    runInBackground(runConnectionTest());
}

} // namespace corvanta

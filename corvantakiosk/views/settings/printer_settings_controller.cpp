/*
 * Backs the printer settings page: it loads printers, kitchens and the tray icon, and turns
 * choices on a printer's card into updated records. start() launches the loads side by side; each
 * reports through stepFinished and logs its own failure, so one failing load does not stop the
 * others. A card action looks its printer up by id, changes a copy and hands that to the printer
 * provider, which owns the list the page shows. Coroutines keep QPointers to the page and the
 * provider, since either can disappear during an await.
 */
#include "corvantakiosk/views/settings/printer_settings_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/list_rows.h"
#include "corvantakiosk/views/settings/printer_settings_rules.h"
#include "platform/navigation/notices.h"
#include "platform/plugins/window_manager_client.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QUrl>

namespace corvanta {

using thermal_printing::PaperSize;
using thermal_printing::PrinterPurpose;
using thermal_printing::PrintResult;
using thermal_printing::ThermalPrinter;
namespace rules = printer_settings;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// QML passes purposes as text; every card helper converts through here, so they all read a given
// text the same way.
PrinterPurpose purposeOf(const QString &text)
{
    return ThermalPrinter::stringToPrinterPurpose(text);
}

const char *kDrawerUrl = "qrc:/qt/qml/Corvanta/views/settings/AddPrinterDrawer.qml";

} // namespace

// ---- Kitchens --------------------------------------------------------------------------------

KitchenChoiceModel::KitchenChoiceModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_names {QString()}
{ }

int KitchenChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant KitchenChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Row 0 stands for no kitchen: it has a label to show but an empty kitchenName, which
    // chooseKitchen() takes as the order to clear the printer's kitchen.
    const bool none = index.row() == 0;
    switch (role) {
    case LabelRole:
        return none ? tr("None (All Orders)") : m_names.at(index.row());
    case KitchenNameRole:
        return none ? QString() : m_names.at(index.row());
    case IsNoneRole:
        return none;
    default:
        return {};
    }
}

QHash<int, QByteArray> KitchenChoiceModel::roleNames() const
{
    return {{LabelRole, "label"}, {KitchenNameRole, "kitchenName"}, {IsNoneRole, "isNone"}};
}

// Puts the empty entry for row 0 in front of the names, so {"Grill", "Bar"} gives three rows and
// an empty list still gives one. Callers pass kitchen names only, without that entry.
void KitchenChoiceModel::setKitchenNames(QStringList names)
{
    names.prepend(QString());
    const auto before = m_names.size();
    // Rows are told apart by position: two kitchens may share a name.
    ListRows::replace(
        *this, m_names, std::move(names), [](const QString &, const QString &) { return true; },
        [](const QString &a, const QString &b) { return a == b; });
    if (m_names.size() != before)
        emit countChanged();
}

// The search starts at 1 to pass over the row for no kitchen. With rows "", "Grill", "Bar", the
// name "Bar" gives 2, while an empty or unknown name gives 0. Of two kitchens with the same name
// the first is found.
int KitchenChoiceModel::rowOf(const QString &kitchenName) const
{
    if (kitchenName.isEmpty())
        return 0;
    const auto found = m_names.indexOf(kitchenName, 1);
    return found < 0 ? 0 : int(found);
}

// ---- The page --------------------------------------------------------------------------------

PrinterSettingsController::PrinterSettingsController(QObject *parent)
    : PrinterSettingsController(
        Parts {platform::ServiceRegistry::instance().tryFind<PrinterProvider>(),
            platform::ServiceRegistry::instance().tryFind<ApiService>(), {}, nullptr, nullptr},
        parent)
{ }

// Only stores the parts and connects the tray's signals; no loading begins until start() is
// called. The storage opener, secure storage and messenger may be left empty, as the other
// constructor does.
PrinterSettingsController::PrinterSettingsController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_provider(parts.provider)
    , m_api(parts.api)
    , m_openStorage(std::move(parts.openStorage))
    , m_secureStorage(parts.secureStorage)
    , m_messenger(parts.messenger)
    , m_tray(parts.messenger)
{
    connect(&m_tray, &platform::SystemTray::mouseDown, this,
        &PrinterSettingsController::handleWindowToggle);
    connect(&m_tray, &platform::SystemTray::rightMouseDown, this, [this] {
        // The tray is passed as a parameter because a coroutine's parameters are kept in its
        // frame, whereas a lambda's captures go away with the lambda object, which may be before
        // the menu call resumes.
        runInBackground([](platform::SystemTray *tray) -> QCoro::Task<> {
            try {
                co_await tray->popUpContextMenu();
            } catch (const std::exception &error) {
                diag(QStringLiteral("[PrinterSettings] Tray menu: ") + errorText(error));
            }
        }(&m_tray));
    });
}

// Closing the page takes its listener off the tray; the icon stays.
PrinterSettingsController::~PrinterSettingsController() = default;

// Without a provider the page's own m_noPrinters is handed out, so QML and cardRecord() have a
// model to query. The cast is needed because this method is const and the returned pointer is not.
PrinterListModel *PrinterSettingsController::printers() const
{
    return m_provider ? m_provider->printerModel() : const_cast<PrinterListModel *>(&m_noPrinters);
}

// Takes effect once per page; later calls return at the flag. The loads are not awaited, so they
// can finish in any order, and a listener should go by the name in stepFinished.
void PrinterSettingsController::start()
{
    if (m_started)
        return;
    m_started = true;
    runInBackground(initializePrinterSettings());
    runInBackground(loadKitchens());
    // listen() runs directly and can throw here. In that case initTray() is not started, so no
    // "tray" step is reported, but the loads below still go ahead.
    try {
        m_tray.listen();
        runInBackground(initTray());
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Tray: ") + errorText(error));
    }
    runInBackground(loadSavedPrinter());
    if (m_provider)
        runInBackground(m_provider->loadKotPrintSettings());
    // The loads above may still be suspended at this point, so the logged count need not be the
    // final one.
    diag(QStringLiteral("[PrinterSettings] Printers: %1")
             .arg(m_provider ? m_provider->connectedPrinterCount() : 0));
    StoreInfoManager::printStoreInfo();
}

// An opener given in Parts takes precedence over the printing library's own storage, and all
// storage access in this class goes through here.
QCoro::Task<std::shared_ptr<thermal_printing::PrinterStorage>>
PrinterSettingsController::openStorage()
{
    if (m_openStorage)
        co_return co_await m_openStorage();
    co_return co_await thermal_printing::PrinterStorage::create();
}

// Loads the provider's saved settings first and the stored printers second. A failure at either
// stage is logged and still ends in stepFinished; only the early returns, taken when the page or
// the provider has gone, leave the step unreported.
QCoro::Task<> PrinterSettingsController::initializePrinterSettings()
{
    QPointer<PrinterSettingsController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    try {
        if (!provider)
            throw std::runtime_error("no printer provider");
        co_await provider->loadSavedSettings();
        if (!self || !provider)
            co_return;
        const auto storage = co_await openStorage();
        if (!self || !provider)
            co_return;
        const QList<ThermalPrinter> saved = storage->getConnectedPrinters();
        // An empty box leaves the provider's list as loadSavedSettings() left it, instead of
        // clearing it.
        if (!saved.isEmpty())
            provider->replaceConnectedPrinters(saved);
        const QList<ThermalPrinter> configured = provider->connectedPrinters();
        if (!configured.isEmpty()) {
            const ThermalPrinter &first = configured.first();
            const bool ble = first.bluetoothMode == thermal_printing::BluetoothMode::ble;
            // Finds the label for the log line only. Both the connection type and the BLE flag
            // have to match, because one type can stand for two entries; if none matches, the
            // first entry's label is kept.
            QString entry = rules::interfaceEntries().first().label;
            for (const auto &candidate : rules::interfaceEntries()) {
                if (candidate.type == first.connectionType && candidate.isBle == ble) {
                    entry = candidate.label;
                    break;
                }
            }
            diag(QStringLiteral("[PrinterSettings] First printer: ") + first.deviceName
                + QStringLiteral(" (") + entry + QLatin1Char(')'));
            // The first configured printer is also entered among the discovered ones, with no scan
            // having run.
            provider->addDiscoveredPrinter(first);
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Error loading printers: ") + errorText(error));
    }
    if (self)
        emit stepFinished(QStringLiteral("printers"));
}

// ---- Kitchens --------------------------------------------------------------------------------

void PrinterSettingsController::setKitchensLoading(bool loading)
{
    if (m_kitchensLoading == loading)
        return;
    m_kitchensLoading = loading;
    emit kitchensLoadingChanged();
}

// Fills the kitchen choice from the REST service. The loading flag goes up before the request and
// comes down after success and failure alike, so the page does not stay in its loading state when
// the client is absent or the call throws.
QCoro::Task<> PrinterSettingsController::loadKitchens()
{
    QPointer<PrinterSettingsController> self(this);
    setKitchensLoading(true);
    try {
        if (!m_api)
            throw std::runtime_error("no REST client");
        const ApiResponse reply = co_await m_api->getKitchens();
        if (!self)
            co_return;
        const rules::KitchenList list = rules::kitchensFromReply(reply);
        if (!list.diagnostic.isEmpty())
            diag(QStringLiteral("[PrinterSettings] ") + list.diagnostic);
        // A reply without a kitchen list leaves the earlier records and names in place; a list
        // that is present but empty replaces them.
        if (list.kitchens) {
            m_kitchenRecords = *list.kitchens;
            QStringList names;
            // Names are added in record order, and the model puts one row in front, so the record
            // at index 2 is shown in row 3.
            for (const auto &kitchen : m_kitchenRecords)
                names.append(rules::kitchenName(kitchen));
            m_kitchens.setKitchenNames(names);
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Error loading kitchens: ") + errorText(error));
    }
    if (!self)
        co_return;
    setKitchensLoading(false);
    emit stepFinished(QStringLiteral("kitchens"));
}

// ---- Tray ------------------------------------------------------------------------------------

QCoro::Task<> PrinterSettingsController::initTray()
{
    QPointer<PrinterSettingsController> self(this);
    try {
        // toLocalFile() returns an empty string for a URL that is not a file, such as a qrc one;
        // the bare file name is used then.
        QString iconPath = appAssetUrl(QString::fromLatin1(kTrayIconFile)).toLocalFile();
        if (iconPath.isEmpty())
            iconPath = QString::fromLatin1(kTrayIconFile);
        co_await m_tray.setIcon(iconPath);
        // m_tray belongs to the page, so it must not be used for the tooltip if the page went away
        // while the icon was being set.
        if (!self)
            co_return;
        co_await m_tray.setToolTip(QString::fromLatin1(kTrayToolTip));
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Tray not set: ") + errorText(error));
    }
    if (self)
        emit stepFinished(QStringLiteral("tray"));
}

// Brings the window forward on a tray click; it does not hide a window that is already visible.
// Show and focus run as separate tasks, each with its own catch, so focus is still requested when
// show fails. The coroutine takes the messenger as a parameter and uses nothing of the page.
void PrinterSettingsController::handleWindowToggle()
{
    platform::Messenger *messenger = m_messenger;
    const auto act = [](platform::Messenger *messenger, bool show) -> QCoro::Task<> {
        try {
            platform::WindowManager windows(messenger);
            if (show)
                co_await windows.show();
            else
                co_await windows.focus();
        } catch (const std::exception &error) {
            diag(QStringLiteral("[PrinterSettings] Window not brought forward: ")
                + errorText(error));
        }
    };
    runInBackground(act(messenger, true));
    runInBackground(act(messenger, false));
}

// ---- The earlier installations' printer ------------------------------------------------------

// The one printer that installations before the printer box kept in secure storage moves into
// the box once: saved there with the kiosk's paper size, connected, and then taken out of
// secure storage, so that a printer staff disconnect later stays gone.
QCoro::Task<> PrinterSettingsController::loadSavedPrinter()
{
    QPointer<PrinterSettingsController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    SecureAppStorage &secure = m_secureStorage ? *m_secureStorage : SecureAppStorage::instance();
    try {
        const std::optional<QString> text = co_await secure.readSavedPrinter();
        if (text) {
            std::optional<ThermalPrinter> legacy;
            // This inner catch sets an unreadable entry apart from other failures. An unreadable
            // entry leaves legacy empty and goes on to the removal below, whereas an error from
            // the provider or the storage jumps to the outer catch, skips the removal and so
            // leaves the entry for a later start.
            try {
                legacy = ThermalPrinter::fromJsonString(*text);
            } catch (const std::exception &error) {
                diag(QStringLiteral("[PrinterSettings] The saved printer entry is not a printer "
                                    "record and is dropped: ")
                    + errorText(error));
            }
            if (legacy) {
                // Thrown rather than skipped, so that the entry is not removed while there is no
                // provider to take the paper size from.
                if (!provider)
                    throw std::runtime_error("no printer provider");
                ThermalPrinter::Changes changes;
                changes.paperSize = provider->paperSize();
                const ThermalPrinter printer = legacy->copyWith(changes);
                const auto storage = co_await openStorage();
                co_await storage->addConnectedPrinter(printer);
                if (provider) {
                    const PrintResult result = co_await provider->connectPrinter(printer);
                    // A printer that cannot be reached right now is still listed, so staff can see
                    // it. The row lookup prevents a second card when the provider already lists
                    // that id, and the provider is tested again because connecting was awaited.
                    if (!result.success && provider
                        && provider->printerModel()->rowOf(printer.id) < 0)
                        provider->appendConnectedPrinters({printer});
                }
            }
            // Reached only once the printer is in the box (or the entry holds no printer).
            co_await secure.removeSavedPrinter();
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Error loading the saved printer: ")
            + errorText(error));
    }
    if (self)
        emit stepFinished(QStringLiteral("savedPrinter"));
}

// ---- Cards -----------------------------------------------------------------------------------

QString PrinterSettingsController::purposeLabel(const QString &purpose) const
{
    return rules::purposeLook(purposeOf(purpose)).label;
}

QColor PrinterSettingsController::purposeColor(const QString &purpose) const
{
    return rules::purposeLook(purposeOf(purpose)).color;
}

QColor PrinterSettingsController::purposeTextColor(const QString &purpose) const
{
    return rules::purposeTextColor(purposeOf(purpose));
}

QString PrinterSettingsController::purposeIcon(const QString &purpose) const
{
    return rules::purposeLook(purposeOf(purpose)).iconName;
}

bool PrinterSettingsController::receiptTicked(const QString &purpose) const
{
    return rules::isTicked(rules::PurposeBox::receipt, purposeOf(purpose));
}

bool PrinterSettingsController::kotTicked(const QString &purpose) const
{
    return rules::isTicked(rules::PurposeBox::kot, purposeOf(purpose));
}

bool PrinterSettingsController::showsKitchenChoice(const QString &purpose) const
{
    return rules::showsKitchenChoice(purposeOf(purpose));
}

// Only 58 is read as the 58 mm size; 80 and any other number count as 80 mm. choosePaperSize()
// applies the same rule, so the card and the stored record agree.
bool PrinterSettingsController::showsPrintWidth(int paperSize) const
{
    return rules::showsPrintWidth(paperSize == 58 ? PaperSize::mm58 : PaperSize::mm80);
}

QString PrinterSettingsController::transportIcon(const QString &connectionType) const
{
    if (connectionType == QLatin1String("usb"))
        return QStringLiteral("usb");
    if (connectionType == QLatin1String("bluetooth"))
        return QStringLiteral("bluetooth");
    if (connectionType == QLatin1String("network"))
        return QStringLiteral("wifi");
    return QStringLiteral("print");
}

// Returns a copy of the listed record, or nothing for an unknown id. Editing the copy does not
// alter the list; a change takes effect only when the copy is passed to applyChoice().
std::optional<ThermalPrinter> PrinterSettingsController::cardRecord(const QString &printerId) const
{
    const PrinterListModel *model = printers();
    const int row = model->rowOf(printerId);
    if (row < 0)
        return std::nullopt;
    return model->printers().at(row);
}

// The record is taken by value so that it stays alive in the coroutine while the provider works.
// Without a provider the choice is dropped.
QCoro::Task<> PrinterSettingsController::applyChoice(ThermalPrinter changed)
{
    if (m_provider)
        co_await m_provider->updatePrinterConfig(std::move(changed));
}

// One purpose field stands behind two tick boxes, so the new purpose is worked out from the box
// just changed together with the present state of the other. Ticking the kitchen box on a printer
// whose receipt box is ticked calls purposeAfterToggle(kot, true, true).
void PrinterSettingsController::togglePurpose(
    const QString &printerId, bool receiptBox, bool ticked)
{
    auto record = cardRecord(printerId);
    if (!record)
        return;
    const auto box = receiptBox ? rules::PurposeBox::receipt : rules::PurposeBox::kot;
    const auto other = receiptBox ? rules::PurposeBox::kot : rules::PurposeBox::receipt;
    ThermalPrinter::Changes changes;
    changes.purpose
        = rules::purposeAfterToggle(box, ticked, rules::isTicked(other, record->purpose));
    runInBackground(applyChoice(record->copyWith(changes)));
}

void PrinterSettingsController::setReceiptTicked(const QString &printerId, bool ticked)
{
    togglePurpose(printerId, true, ticked);
}

void PrinterSettingsController::setKotTicked(const QString &printerId, bool ticked)
{
    togglePurpose(printerId, false, ticked);
}

void PrinterSettingsController::chooseKitchen(const QString &printerId, const QString &kitchenName)
{
    auto record = cardRecord(printerId);
    if (!record)
        return;
    // The copy is edited directly here, because having no kitchen is expressed by resetting the
    // optional field and not by storing an empty name.
    ThermalPrinter changed = *record;
    if (kitchenName.isEmpty())
        changed.kitchenName.reset();
    else
        changed.kitchenName = kitchenName;
    runInBackground(applyChoice(changed));
}

void PrinterSettingsController::choosePaperSize(const QString &printerId, int paperSize)
{
    auto record = cardRecord(printerId);
    if (!record)
        return;
    ThermalPrinter::Changes changes;
    changes.paperSize = paperSize == 58 ? PaperSize::mm58 : PaperSize::mm80;
    runInBackground(applyChoice(record->copyWith(changes)));
}

void PrinterSettingsController::choosePrintWidth(const QString &printerId, int charsPerLine)
{
    auto record = cardRecord(printerId);
    if (!record)
        return;
    ThermalPrinter::Changes changes;
    // Only 44 and 42 are stored as explicit widths. Any other number, 48 or 0 for example, clears
    // the stored width, which takes a flag of its own because an unset charsPerLine in Changes
    // would not express a removal.
    if (charsPerLine == 44 || charsPerLine == 42)
        changes.charsPerLine = charsPerLine;
    else
        changes.clearCharsPerLine = true;
    runInBackground(applyChoice(record->copyWith(changes)));
}

void PrinterSettingsController::showNotice(bool success, const QString &message)
{
    platform::Notices::instance().showNotice(success ? tr("Success") : tr("Error"), message,
        platform::Notices::Position::Bottom, 3000,
        success ? platform::Notices::Kind::Success : platform::Notices::Kind::Error);
}

// Applies the listed record to the provider and then has it saved, in that order. The notice comes
// after both, and an unknown printer, a lost provider or a thrown error all end in the same
// failure text, with the cause only in the log. The id is taken by value since the caller's string
// may be gone when the coroutine resumes.
QCoro::Task<> PrinterSettingsController::saveSettingsOf(QString printerId)
{
    QPointer<PrinterSettingsController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    bool saved = false;
    try {
        const auto record = cardRecord(printerId);
        if (!record || !provider)
            throw std::runtime_error("no such printer");
        co_await provider->updatePrinterConfig(*record);
        if (!provider)
            throw std::runtime_error("the printer provider is gone");
        co_await provider->savePrinterSettings(*record);
        saved = true;
    } catch (const std::exception &error) {
        diag(
            QStringLiteral("[PrinterSettings] Error saving printer settings: ") + errorText(error));
    }
    // showNotice() is a member, so a page closed during the save ends here without a notice.
    if (!self)
        co_return;
    showNotice(saved,
        saved ? tr("Printer settings saved successfully") : tr("Failed to save printer settings"));
}

void PrinterSettingsController::saveSettings(const QString &printerId)
{
    runInBackground(saveSettingsOf(printerId));
}

void PrinterSettingsController::testPrint(const QString &printerId)
{
    const auto record = cardRecord(printerId);
    if (!record || !m_provider)
        return;
    // The provider and a copy of the record travel as parameters, so the test print can finish
    // after the page has closed. Its result goes to the log only.
    runInBackground(
        [](QPointer<PrinterProvider> provider, ThermalPrinter printer) -> QCoro::Task<> {
            const PrintResult result = co_await provider->printTestReceipt(printer);
            diag(QStringLiteral("[PrinterSettings] Test print: ") + result.message);
        }(m_provider, *record));
}

QCoro::Task<> PrinterSettingsController::handleDisconnect(QString printerId)
{
    QPointer<PrinterProvider> provider = m_provider;
    try {
        const auto record = cardRecord(printerId);
        if (!record || !provider)
            co_return;
        const PrintResult result = co_await provider->disconnectPrinter(*record);
        // A refused disconnect is logged but does not stop the removal: staff asked for the
        // printer to go, so it is taken out of the box either way.
        if (!result.success)
            diag(QStringLiteral("[PrinterSettings] Disconnect: ") + result.message);
        const auto storage = co_await openStorage();
        co_await storage->removeConnectedPrinter(record->id);
        // The provider's list is set from what the box holds after the removal, so the list and
        // the storage match.
        if (provider)
            provider->replaceConnectedPrinters(storage->getConnectedPrinters());
    } catch (const std::exception &error) {
        diag(QStringLiteral("[PrinterSettings] Error disconnecting: ") + errorText(error));
    }
}

void PrinterSettingsController::disconnectPrinter(const QString &printerId)
{
    runInBackground(handleDisconnect(printerId));
}

void PrinterSettingsController::openAddPrinterDrawer()
{
    // The page is handed to the drawer as its "host" property. The map is filled before the dialog
    // call, the only await here, and the page is not touched after it.
    runInBackground([](QPointer<PrinterSettingsController> self) -> QCoro::Task<> {
        QVariantMap properties;
        properties.insert(QString::fromLatin1("host"), QVariant::fromValue<QObject *>(self.data()));
        co_await platform::Notices::instance().showDialog(
            QUrl(QString::fromLatin1(kDrawerUrl)), properties, true);
    }(this));
}

void PrinterSettingsController::printerAdded()
{
    // Counted before the signal, so a handler that reads the count already finds this printer
    // included.
    ++m_printersAdded;
    emit printerAddedCalled();
}

} // namespace corvanta

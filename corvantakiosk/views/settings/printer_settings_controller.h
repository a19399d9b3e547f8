#pragma once

#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_list_model.h"
#include "platform/plugins/system_tray_client.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class SecureAppStorage;

namespace thermal_printing {
class PrinterStorage;
}

namespace corvanta {

class ApiService;
class PrinterProvider;

// The kitchen choice of a kitchen-ticket printer: "None (All Orders)" first, then the
// outlet's kitchens in the back-office's order.
class KitchenChoiceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the printer settings' controller holds the kitchens")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, KitchenNameRole, IsNoneRole };

    explicit KitchenChoiceModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setKitchenNames(QStringList names);
    QStringList kitchenNames() const { return m_names.mid(1); }
    // The row of a saved kitchen name, 0 ("None") for none or a name the list lacks.
    Q_INVOKABLE int rowOf(const QString &kitchenName) const;

signals:
    void countChanged();

private:
    friend class ListRows;
    QStringList m_names; // the first row is "None"
};

// The printer settings page: the configured printers of the printer provider as cards, each
// with its purpose, kitchen, paper and width choices, test print and disconnect; the
// add-printer drawer; the outlet's kitchens; and the tray icon while the page is up. Made by
// the page and dies with it; work still running then goes on in the provider.
class PrinterSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::PrinterListModel *printers READ printers CONSTANT)
    Q_PROPERTY(corvanta::KitchenChoiceModel *kitchens READ kitchens CONSTANT)
    Q_PROPERTY(bool kitchensLoading READ kitchensLoading NOTIFY kitchensLoadingChanged)
public:
    using StorageOpener
        = std::function<QCoro::Task<std::shared_ptr<thermal_printing::PrinterStorage>>()>;

    struct Parts
    {
        PrinterProvider *provider = nullptr;
        ApiService *api = nullptr; // none: the kitchens are not loaded
        StorageOpener openStorage; // empty: PrinterStorage::create
        SecureAppStorage *secureStorage = nullptr; // none: the process's
        platform::Messenger *messenger = nullptr; // none: the running engine's
    };

    static constexpr const char *kTrayToolTip = "DOZ Adava";
    static constexpr const char *kTrayIconFile = "images/icons/app_icon.ico";

    // The registered printer provider and REST client.
    explicit PrinterSettingsController(QObject *parent = nullptr);
    PrinterSettingsController(Parts parts, QObject *parent);
    ~PrinterSettingsController() override;

    PrinterListModel *printers() const;
    KitchenChoiceModel *kitchens() { return &m_kitchens; }
    bool kitchensLoading() const { return m_kitchensLoading; }
    QList<core::json::Json> kitchenRecords() const { return m_kitchenRecords; }
    int printersAdded() const { return m_printersAdded; }

    // The opening steps, each started without waiting for the others.
    Q_INVOKABLE void start();

    // What a card shows, from its purpose text and paper size.
    Q_INVOKABLE QString purposeLabel(const QString &purpose) const;
    Q_INVOKABLE QColor purposeColor(const QString &purpose) const;
    Q_INVOKABLE QColor purposeTextColor(const QString &purpose) const;
    Q_INVOKABLE QString purposeIcon(const QString &purpose) const;
    Q_INVOKABLE bool receiptTicked(const QString &purpose) const;
    Q_INVOKABLE bool kotTicked(const QString &purpose) const;
    Q_INVOKABLE bool showsKitchenChoice(const QString &purpose) const;
    Q_INVOKABLE bool showsPrintWidth(int paperSize) const;
    Q_INVOKABLE QString transportIcon(const QString &connectionType) const;

    // A card's choices, each applied to the printer at once.
    Q_INVOKABLE void setReceiptTicked(const QString &printerId, bool ticked);
    Q_INVOKABLE void setKotTicked(const QString &printerId, bool ticked);
    // "" for "None (All Orders)".
    Q_INVOKABLE void chooseKitchen(const QString &printerId, const QString &kitchenName);
    Q_INVOKABLE void choosePaperSize(const QString &printerId, int paperSize);
    // 0 for the paper's standard width.
    Q_INVOKABLE void choosePrintWidth(const QString &printerId, int charsPerLine);
    Q_INVOKABLE void saveSettings(const QString &printerId);
    Q_INVOKABLE void testPrint(const QString &printerId);
    Q_INVOKABLE void disconnectPrinter(const QString &printerId);
    Q_INVOKABLE void openAddPrinterDrawer();

    // The drawer's callback once it has connected and saved a printer.
    Q_INVOKABLE void printerAdded();

    // The steps, awaitable for tests.
    QCoro::Task<> initializePrinterSettings();
    QCoro::Task<> loadKitchens();
    QCoro::Task<> loadSavedPrinter();
    QCoro::Task<> handleDisconnect(QString printerId);
    QCoro::Task<> applyChoice(thermal_printing::ThermalPrinter changed);
    QCoro::Task<> saveSettingsOf(QString printerId);

signals:
    void kitchensLoadingChanged();
    void printerAddedCalled();
    // A step of the opening has finished (tests wait on it): "printers", "kitchens", "tray",
    // "savedPrinter".
    void stepFinished(const QString &step);

private:
    std::optional<thermal_printing::ThermalPrinter> cardRecord(const QString &printerId) const;
    QCoro::Task<std::shared_ptr<thermal_printing::PrinterStorage>> openStorage();
    QCoro::Task<> initTray();
    void handleWindowToggle();
    void setKitchensLoading(bool loading);
    void togglePurpose(const QString &printerId, bool receiptBox, bool ticked);
    void showNotice(bool success, const QString &message);

    QPointer<PrinterProvider> m_provider;
    ApiService *m_api = nullptr; // a permanent entry
    StorageOpener m_openStorage;
    SecureAppStorage *m_secureStorage = nullptr;
    platform::Messenger *m_messenger = nullptr;
    platform::SystemTray m_tray;
    KitchenChoiceModel m_kitchens;
    QList<core::json::Json> m_kitchenRecords;
    bool m_kitchensLoading = false;
    bool m_started = false;
    int m_printersAdded = 0;
    PrinterListModel m_noPrinters; // shown while no provider is registered
};

} // namespace corvanta

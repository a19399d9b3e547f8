#pragma once

#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace corvanta {

class PrinterProvider;

// The drawer's transports: label and icon of each, in the drawer's order.
class PrinterInterfaceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the add-printer drawer's controller holds its transports")
public:
    enum Role { LabelRole = Qt::UserRole + 1, IconNameRole };
    explicit PrinterInterfaceModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The printers the drawer lists: what discovery found, less the virtual printers and those
// already configured.
class FoundPrinterModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the add-printer drawer's controller holds the printers found")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PrinterIdRole = Qt::UserRole + 1, DeviceNameRole, AddressRole };
    explicit FoundPrinterModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void replace(QList<thermal_printing::ThermalPrinter> printers);
    const QList<thermal_printing::ThermalPrinter> &printers() const { return m_rows; }

signals:
    void countChanged();

private:
    friend class ListRows;
    QList<thermal_printing::ThermalPrinter> m_rows;
};

struct AddPrinterDrawerDurations
{
    std::chrono::milliseconds firstDiscovery {300};
};

// The add-printer drawer: one transport at a time, its discovery through the printer provider,
// the printers found, and a network printer typed by hand, tested or added. A printer added is
// connected and saved by the provider; the drawer then tells its host (the printer settings
// page) once and closes.
class AddPrinterDrawerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::PrinterInterfaceModel *interfaces READ interfaces CONSTANT)
    Q_PROPERTY(corvanta::FoundPrinterModel *found READ found CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isNetwork READ isNetwork NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY discoveringChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY fieldsChanged)
    Q_PROPERTY(QString port MEMBER m_port NOTIFY fieldsChanged)
    Q_PROPERTY(QString printerName MEMBER m_name NOTIFY fieldsChanged)
    // The page that opened the drawer; its printerAdded() runs once a printer is added.
    Q_PROPERTY(QObject *host MEMBER m_host NOTIFY hostChanged)
public:
    using Durations = AddPrinterDrawerDurations;

    explicit AddPrinterDrawerController(QObject *parent = nullptr);
    AddPrinterDrawerController(PrinterProvider *provider, Durations durations, QObject *parent);

    PrinterInterfaceModel *interfaces() { return &m_interfaces; }
    FoundPrinterModel *found() { return &m_found; }
    int selectedIndex() const { return m_selected; }
    bool isNetwork() const;
    bool isDiscovering() const;
    bool testing() const { return m_testing; }

    // Starts the first discovery after its delay.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectInterface(int index);
    Q_INVOKABLE void discover();
    Q_INVOKABLE void addFoundPrinter(const QString &printerId);
    Q_INVOKABLE void addManualNetworkPrinter();
    Q_INVOKABLE void testConnection();

    // The steps, awaitable for tests.
    QCoro::Task<> connectAndAdd(thermal_printing::ThermalPrinter printer);
    QCoro::Task<> runConnectionTest();
    QCoro::Task<> runManualAdd();

signals:
    void selectedIndexChanged();
    void discoveringChanged();
    void testingChanged();
    void fieldsChanged();
    void hostChanged();
    // The drawer is done (a printer was added): its frame closes it.
    void closeRequested();

private:
    void refreshFound();
    void setTesting(bool testing);
    static void notice(bool success, const QString &message);

    QPointer<PrinterProvider> m_provider;
    Durations m_durations;
    PrinterInterfaceModel m_interfaces;
    FoundPrinterModel m_found;
    QTimer m_firstDiscovery;
    int m_selected = 0;
    bool m_testing = false;
    bool m_discovering = false;
    QString m_address;
    QString m_port = QStringLiteral("9100");
    QString m_name;
    QPointer<QObject> m_host;
};

} // namespace corvanta

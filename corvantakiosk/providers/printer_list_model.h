#pragma once

#include "thermal_printing/models/thermal_printer.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The printer provider's configured printers, as the rows a page shows: one row a printer, in
// the provider's order. The model owns the list; every change reaches a view as row signals,
// so a card stays while its printer stays.
class PrinterListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the printer provider holds its printers")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        PrinterIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        AddressRole,
        ConnectionTypeRole, // "usb", "bluetooth", "network", "windowsSystem"
        PurposeRole, // "receipt", "kot", "custom", ...
        KitchenNameRole, // "" when none
        PaperSizeRole, // 58 or 80
        CharsPerLineRole, // 0 when none
        IsDefaultRole,
    };

    explicit PrinterListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<thermal_printing::ThermalPrinter> &printers() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The row of the printer with this id, -1 when none.
    int rowOf(const QString &id) const;

    // Replaces every row; rows whose printer stays keep their place.
    void replace(QList<thermal_printing::ThermalPrinter> printers);
    void append(const thermal_printing::ThermalPrinter &printer);
    void appendAll(const QList<thermal_printing::ThermalPrinter> &printers);
    void setAt(int row, const thermal_printing::ThermalPrinter &printer);
    // Removes every row of the id.
    void removeId(const QString &id);

    // Every field alike, not only the id.
    static bool sameRecord(
        const thermal_printing::ThermalPrinter &a, const thermal_printing::ThermalPrinter &b);

signals:
    void countChanged();

private:
    friend class ListRows;

    QList<thermal_printing::ThermalPrinter> m_rows;
};

} // namespace corvanta

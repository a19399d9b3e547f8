/*
 * Presents the configured printers to QML as a flat list and reports changes as row signals.
 * Changes go through replace, appendAll, setAt and removeId, which keep the signals in step with
 * m_rows; countChanged follows only when the number of rows has changed. Printers are matched by
 * id, while whole records are compared by their JSON form.
 */
#include "corvantakiosk/providers/printer_list_model.h"

#include "corvantakiosk/utils/list_rows.h"

namespace corvanta {

using thermal_printing::ThermalPrinter;

PrinterListModel::PrinterListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int PrinterListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PrinterListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before the row is used to reach into m_rows.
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
    case ConnectionTypeRole:
        return thermal_printing::connectionTypeText(printer.connectionType);
    case PurposeRole:
        return thermal_printing::printerPurposeText(printer.purpose);
    case KitchenNameRole:
        return printer.kitchenName.value_or(QString());
    case PaperSizeRole:
        return printer.paperSize == thermal_printing::PaperSize::mm58 ? 58 : 80;
    case CharsPerLineRole:
        return printer.charsPerLine.value_or(0);
    case IsDefaultRole:
        return printer.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> PrinterListModel::roleNames() const
{
    return {{PrinterIdRole, "printerId"}, {DeviceNameRole, "deviceName"}, {AddressRole, "address"},
        {ConnectionTypeRole, "connectionType"}, {PurposeRole, "purpose"},
        {KitchenNameRole, "kitchenName"}, {PaperSizeRole, "paperSize"},
        {CharsPerLineRole, "charsPerLine"}, {IsDefaultRole, "isDefault"}};
}

// Returns the first match when an id occurs twice; the provider relies on this when it drops later
// duplicates.
int PrinterListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows.at(row).id == id)
            return row;
    }
    return -1;
}

// Compares the JSON forms, so a field that toJson leaves out would not count as a difference.
bool PrinterListModel::sameRecord(const ThermalPrinter &a, const ThermalPrinter &b)
{
    return a.toJson() == b.toJson();
}

void PrinterListModel::replace(QList<ThermalPrinter> printers)
{
    // Taken before the rows change, to tell afterwards whether the count is different.
    const auto before = m_rows.size();
    // The first comparison decides whether a row is the same printer, the second whether its
    // contents changed.
    ListRows::replace(
        *this, m_rows, std::move(printers),
        [](const ThermalPrinter &a, const ThermalPrinter &b) { return a.id == b.id; },
        &PrinterListModel::sameRecord);
    if (m_rows.size() != before)
        emit countChanged();
}

void PrinterListModel::append(const ThermalPrinter &printer)
{
    appendAll({printer});
}

void PrinterListModel::appendAll(const QList<ThermalPrinter> &printers)
{
    // An empty insert would announce a last row before the first one.
    if (printers.isEmpty())
        return;
    const int first = int(m_rows.size());
    // The range is inclusive: two printers added to three rows are announced as rows 3 to 4.
    beginInsertRows({}, first, first + int(printers.size()) - 1);
    m_rows.append(printers);
    endInsertRows();
    emit countChanged();
}

void PrinterListModel::setAt(int row, const ThermalPrinter &printer)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // An unchanged record sends no signal, so views do not refresh for nothing.
    if (sameRecord(m_rows.at(row), printer))
        return;
    m_rows[row] = printer;
    emit dataChanged(index(row), index(row));
}

void PrinterListModel::removeId(const QString &id)
{
    bool removed = false;
    // Runs from the end, so a removal does not shift the rows still to be visited.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (m_rows.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    // Sent once after the loop, however many rows went.
    if (removed)
        emit countChanged();
}

} // namespace corvanta

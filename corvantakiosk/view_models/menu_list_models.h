#pragma once

#include "corvantakiosk/models/product.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The product grid's rows: handles (positions) into one list of products that the menu view
// model owns, never copies of the records. A change is reported as row signals: rows that stay
// keep their delegates. When the new rows come from the same list as the old ones (a search
// letter, a filter, another category) the rows are matched by position; when the list itself
// was replaced (a new menu) they are matched by product id and the rows that stay are reported
// as changed.
class MenuProductModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        ThumbRole,
        CoverRole,
        FlatPriceRole,
        CurrencyPriceRole,
        ItemTypeRole,
        IsVegRole,
        SpiceLevelRole,
        IsComboRole,
        IsCustomizableRole,
        TrackInventoryRole,
        AvailableStockRole,
        IsLowStockRole,
        CategoryIdRole,
        UnitTypeNameRole,
        IsWeightBasedRole,
        RequiresScaleRole,
    };

    explicit MenuProductModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Shows `rows` (ascending positions into `source`).
    void setRows(const QList<Product> &source, QVector<int> rows);

    // The product of a row; null when out of range.
    const Product *productAt(int row) const;

signals:
    void countChanged();

private:
    friend class ListRows; // opens and closes the row changes
    void _matchByPosition(const QVector<int> &rows);
    void _matchById(const QList<Product> &source, const QVector<int> &rows);

    QList<Product> m_source; // shares the view model's list
    QVector<int> m_rows;
};

// One entry of the category list or strip, or of the sub-category panel.
struct MenuEntry
{
    QString id;
    QString name;
    QString description;
    QString cover;
    QString thumb;
    int order = 0;
    bool isSpecialGroup = false;

    friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
};

// The category entries (special groups first, then "All Items" and the categories) or the
// sub-categories offered. Rows are matched by id: the common beginning and end stay, the
// middle is replaced, and rows that stay but changed are reported as changed.
class MenuEntryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        CoverRole,
        ThumbRole,
        OrderRole,
        IsSpecialGroupRole,
    };

    explicit MenuEntryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setEntries(QList<MenuEntry> entries);
    const QList<MenuEntry> &entries() const { return m_rows; }

signals:
    void countChanged();

private:
    friend class ListRows; // opens and closes the row changes
    QList<MenuEntry> m_rows;
};

} // namespace corvanta

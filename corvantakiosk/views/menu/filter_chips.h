#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/view_models/menu_filters.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// Which filters the outlet and its catalogue offer, and their values.
struct FilterOffer
{
    bool veg = false;
    QStringList genders; // lower case, as they occur
    bool nature = false;
    QStringList ageGroups; // lower case, first appearance order, no "all"
    QStringList brands; // as stored, by code units
    QStringList colors; // as stored, by code units

    // Nothing offered: the filters control takes no room.
    bool empty() const;
    // The three gender chips offered ("male", "female", "unisex"), in that order.
    QStringList genderChips() const;

    // Worked out from the whole catalogue and the store's filter switches.
    static FilterOffer of(const QList<Product> &products);
};

// One chip of the filter sheet: the filter value it toggles, its text, its colour and whether
// that filter is on.
struct FilterChip
{
    QString value;
    QString label;
    QColor color;
    bool selected = false;

    friend bool operator==(const FilterChip &, const FilterChip &) = default;
};

namespace filter_chips {

// The sections of the filter sheet, in its order.
inline constexpr const char *kSections[] = {"veg", "gender", "nature", "age", "brand", "color"};

// The chips of a section for the filters offered and in force: "veg" ("all", "veg", "nonveg"),
// "gender" (the genders offered), "nature" ("product", "service"), "age" (the age groups),
// "brand" (the brands whose text holds `brandSearch`, case aside) and "color". None for a
// section that is not offered or an unknown one.
QList<FilterChip> chipsFor(const QString &section, const FilterOffer &offer,
    const menu_filters::Filters &filters, const QString &brandSearch = {});

// The brands whose lower-cased text holds the lower-cased search text.
QStringList brandsMatching(const QStringList &brands, const QString &search);
// "adult" -> "Adult".
QString ageGroupLabel(const QString &value);
// The colour of a chip by its section and value.
QColor chipColor(const QString &section, const QString &value);

} // namespace filter_chips

// The chips of one section of the filter sheet. Roles `value`, `label`, `chipColor`,
// `selected`; `count`. A change of the filters rewrites the chips in place.
class FilterChipModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole, ColorRole, SelectedRole };

    explicit FilterChipModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<FilterChip> &chips() const { return m_rows; }
    void setChips(QList<FilterChip> chips);

signals:
    void countChanged();

private:
    friend class ListRows; // opens and closes the row changes
    QList<FilterChip> m_rows;
};

} // namespace corvanta

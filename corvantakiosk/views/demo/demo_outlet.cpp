/*
 * Holds the fixed table of outlet types a demo can be started for and serves it as a flat list
 * model. The table is the single source: the lookup by type code and the model both read it, so a
 * grid row and a selected code refer to the same entry. Nothing is stored in the model itself, and
 * since the table does not change, it has no change signals to send.
 */
#include "corvantakiosk/views/demo/demo_outlet.h"

namespace corvanta {

const QList<DemoOutlet> &DemoOutlet::all()
{
    // Built on the first call and kept until the program ends, so references to the list and its
    // entries stay valid. The order here is also the model's row order.
    static const QList<DemoOutlet> outlets {
        {QStringLiteral("restaurant"), QStringLiteral("Fine Dine Restaurant"),
            QStringLiteral("Full table service with multi-course dining"),
            QStringLiteral("\U0001F37D\uFE0F")},
        {QStringLiteral("fast_food_qsr"), QStringLiteral("Quick Service (QSR)"),
            QStringLiteral("Counter service, fast food & take-away"), QStringLiteral("\U0001F354")},
        {QStringLiteral("cafe_coffee_shop"), QStringLiteral("Caf\u00e9 & Coffee Shop"),
            QStringLiteral("Coffee, snacks & all-day light meals"), QStringLiteral("\u2615")},
        {QStringLiteral("bakery"), QStringLiteral("Bakery"),
            QStringLiteral("Breads, pastries & freshly baked goods"), QStringLiteral("\U0001F950")},
        {QStringLiteral("sweet_shop"), QStringLiteral("Sweet Shop"),
            QStringLiteral("Traditional sweets, confectionery & gift boxes"),
            QStringLiteral("\U0001F36C")},
        {QStringLiteral("cloud_kitchen"), QStringLiteral("Cloud Kitchen"),
            QStringLiteral("Delivery-only kitchen with aggregator channels"),
            QStringLiteral("\U0001F4E6")},
        {QStringLiteral("bar_restaurant"), QStringLiteral("Bar & Restaurant"),
            QStringLiteral("Dine-in with bar service, cocktails & food"),
            QStringLiteral("\U0001F378")},
        {QStringLiteral("salon"), QStringLiteral("Salon & Spa"),
            QStringLiteral("Appointments, services & retail products"),
            QStringLiteral("\U0001F487")},
        {QStringLiteral("apparel"), QStringLiteral("Apparel Store"),
            QStringLiteral("Clothing, accessories & fashion retail"), QStringLiteral("\U0001F457")},
        {QStringLiteral("dry_fruit_shop"), QStringLiteral("Dry Fruit Shop"),
            QStringLiteral("Nuts, dry fruits & premium gift hampers"),
            QStringLiteral("\U0001F95C")},
        {QStringLiteral("grocery_store"), QStringLiteral("Grocery Store"),
            QStringLiteral("Daily essentials, packaged foods & FMCG"),
            QStringLiteral("\U0001F6D2")},
        {QStringLiteral("electronics_store"), QStringLiteral("Electronics Store"),
            QStringLiteral("Gadgets, devices & consumer electronics"),
            QStringLiteral("\U0001F4BB")},
        {QStringLiteral("meat_store"), QStringLiteral("Meat Store"),
            QStringLiteral("Fresh meat, poultry & seafood retail"), QStringLiteral("\U0001F969")},
    };
    return outlets;
}

std::optional<DemoOutlet> DemoOutlet::find(const QString &outletType)
{
    // The code is compared exactly, including case: "bakery" is found, "Bakery" is not. The caller
    // gets a copy of the entry, or nothing for an unknown code.
    for (const DemoOutlet &outlet : all()) {
        if (outlet.outletType == outletType)
            return outlet;
    }
    return std::nullopt;
}

DemoOutletModel::DemoOutletModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int DemoOutletModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(DemoOutlet::all().size());
}

QVariant DemoOutletModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes before the row is used to reach into the table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DemoOutlet &outlet = DemoOutlet::all().at(index.row());
    switch (role) {
    case OutletTypeRole:
        return outlet.outletType;
    // The title also answers the standard display role, so plain item views show it without
    // knowing the custom roles.
    case TitleRole:
    case Qt::DisplayRole:
        return outlet.title;
    case DescriptionRole:
        return outlet.description;
    case IconRole:
        return outlet.icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> DemoOutletModel::roleNames() const
{
    // QML delegates reach the values by these names, so renaming one means changing the delegates
    // that use it.
    return {
        {OutletTypeRole, "outletType"},
        {TitleRole, "title"},
        {DescriptionRole, "description"},
        {IconRole, "icon"},
    };
}

} // namespace corvanta

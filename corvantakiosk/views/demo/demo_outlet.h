#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace corvanta {

// One outlet type the presenter can start a demo of. The type code is what the back-office
// is asked for and what the store record keeps; it decides later whether the kiosk sells as a
// retail shop or as a food-and-beverage outlet.
struct DemoOutlet
{
    QString outletType;
    QString title;
    QString description;
    QString icon; // an emoji

    // The thirteen outlet types in the order the selector shows them.
    static const QList<DemoOutlet> &all();
    static std::optional<DemoOutlet> find(const QString &outletType);
};

// The outlet types as the selector's grid shows them, one row each.
class DemoOutletModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { OutletTypeRole = Qt::UserRole + 1, TitleRole, DescriptionRole, IconRole };

    explicit DemoOutletModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace corvanta

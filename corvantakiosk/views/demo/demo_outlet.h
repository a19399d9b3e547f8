#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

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

    QVariantMap toVariantMap() const;
};

} // namespace corvanta

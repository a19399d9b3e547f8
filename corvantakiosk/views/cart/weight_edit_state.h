#pragma once

#include "corvantakiosk/models/cart_item.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The state of the weight edit dialog for one weighed cart line: the weight in the display unit
// (grams for a kilogram line, millilitres for a litre line), the price per storage unit and the
// total it gives, and the weight handed back in the storage unit. The dialog's page makes it
// for the line of the cart at `row`; nothing is written before "Update".
class WeightEditState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY loaded)
    Q_PROPERTY(QString lineName READ lineName NOTIFY loaded)
    Q_PROPERTY(QString initialText READ initialText NOTIFY loaded)
    Q_PROPERTY(QString displayUnit READ displayUnit NOTIFY loaded)
    Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY loaded)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString weightText READ weightText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(double storageWeight READ storageWeight NOTIFY changed)
public:
    explicit WeightEditState(QObject *parent = nullptr);

    // Opens the state on a line (the row's line of the registered cart for `row`).
    void load(const CartItem &line);
    int row() const { return m_row; }
    void setRow(int row);

    // The weight field's text changed: a text that does not read as a number is weight 0.
    Q_INVOKABLE void setText(const QString &text);

    QString lineName() const { return m_name; }
    QString unitTypeName() const { return m_unitTypeName; }
    QString unit() const { return m_unit; }
    QString displayUnit() const { return m_displayUnit; }
    QString storageUnit() const { return m_storageUnit; }
    double currentWeight() const { return m_currentWeight; }
    double pricePerStorageUnit() const { return m_pricePerStorageUnit; }
    double totalPrice() const;
    QString initialText() const { return m_initialText; }
    QString priceLabel() const;
    QString priceText() const;
    QString weightText() const;
    QString totalText() const;
    bool canUpdate() const { return m_currentWeight > 0; }
    // The weight to hand back, in the storage unit.
    double storageWeight() const;

    // 12 for 12.0, 12.5 for 12.50, 0.1 for 0.10.
    static QString formatSmartAmount(double value);
    // The weight field's first text: no decimals from 1,000, one from 100, two below; zeros at
    // the end of the fraction and a point left at the end dropped.
    static QString fieldText(double weight);

signals:
    // The line was read (its name, units, price and first text).
    void loaded();
    // The weight changed.
    void changed();

private:
    int m_row = -1;
    QString m_name;
    QString m_unitTypeName = QStringLiteral("Weight");
    QString m_unit = QStringLiteral("kg");
    QString m_displayUnit;
    QString m_storageUnit;
    double m_currentWeight = 0.0;
    double m_pricePerStorageUnit = 0.0;
    QString m_initialText;
};

} // namespace corvanta

#pragma once

#include "core_package/json/json_value.h"
#include "corvantakiosk/services/api_response.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// What the stock refusal dialog shows for the data of an item check: its case (title,
// message, icon, tone), the quantity hint and whether "Add Available" is offered.
class InventoryErrorView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap data READ data WRITE setData NOTIFY changed)
    Q_PROPERTY(QString productName READ productName WRITE setProductName NOTIFY changed)
    // The opener has an action for "Add Available", and whether it may run it.
    Q_PROPERTY(bool hasAction READ hasAction WRITE setHasAction NOTIFY changed)
    Q_PROPERTY(bool actionAllowed READ actionAllowed WRITE setActionAllowed NOTIFY changed)
    Q_PROPERTY(QString caseName READ caseName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(bool severe READ severe NOTIFY changed)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(bool addAvailableVisible READ addAvailableVisible NOTIFY changed)
public:
    using Json = core::json::Json;
    static constexpr const char *kPage = "qrc:/qt/qml/Corvanta/views/cart/InventoryErrorDialog.qml";

    using QObject::QObject;

    QVariantMap data() const { return m_data; }
    void setData(const QVariantMap &data);
    QString productName() const { return m_productName; }
    void setProductName(const QString &name);
    bool hasAction() const { return m_hasAction; }
    void setHasAction(bool has);
    bool actionAllowed() const { return m_actionAllowed; }
    void setActionAllowed(bool allowed);

    // "failed", "cannotAdd", "limited" or "outOfStock".
    QString caseName() const;
    QString title() const;
    QString message() const;
    QString iconName() const;
    bool severe() const { return caseName() == QLatin1String("outOfStock"); }
    bool hintVisible() const;
    QString hintText() const;
    bool addAvailableVisible() const;

    // How many more the server allows beyond `inCart`; 0 when it allows none or reports no
    // available quantity.
    static double availableBeyond(const Json &data, int inCart);
    // Opens the dialog over everything; a tap outside does not close it. Gives "addAvailable"
    // after that button, else an invalid value.
    static QCoro::Task<QVariant> show(
        const QString &productName, const Json &data, bool hasAction, bool actionAllowed = true);

signals:
    void changed();

private:
    double availableQuantity() const;
    QString quantityText() const;

    QVariantMap m_data;
    QString m_productName;
    bool m_hasAction = false;
    bool m_actionAllowed = true;
};

} // namespace corvanta

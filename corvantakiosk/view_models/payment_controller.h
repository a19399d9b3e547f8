#pragma once

#include "platform/registry/service_registry.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class CartController;
class ContactController;
class PrinterProvider;

// The order's observable state while the cart becomes an order on the back-office and is
// settled.
class PaymentController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString orderSerialNo READ orderSerialNo NOTIFY paymentChanged)
    Q_PROPERTY(QList<int> orderIds READ orderIds NOTIFY paymentChanged)
    Q_PROPERTY(double paymentAmount READ paymentAmount NOTIFY paymentChanged)
public:
    // Looks up what checkout needs; each must be registered already, a missing one raises
    // RegistryError (start-up then ends with exit code 1).
    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit PaymentController(QObject *parent);

    // QML's singleton: the registered instance.
    static PaymentController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;

    QString orderSerialNo() const { return m_orderSerialNo; }
    // A copy of the ids of the placed order.
    QList<int> orderIds() const { return m_orderIds; }
    double paymentAmount() const { return m_paymentAmount; }

    void addOrderId(int id);
    void setOrderSerialNo(const QString &serialNo);

signals:
    void paymentChanged();
    void orderSerialNoChanged();
    void orderIdsChanged();

private:
    CartController *m_cart = nullptr;
    ContactController *m_contact = nullptr;
    PrinterProvider *m_printerProvider = nullptr;
    QString m_orderSerialNo;
    QList<int> m_orderIds;
    double m_paymentAmount = 0.0;
};

} // namespace corvanta

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

// What the cart reads of the diner's service choice: the service and its packaging label, and
// a signal each time a service is chosen. The service selection gives it; the cart knows the
// selection only through it.
class ServiceChoice : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

    // "DINEIN", "TAKEAWAY" or none.
    virtual std::optional<QString> selectedService() const = 0;
    // "dine_in" for "DINEIN", else "takeaway" (also when nothing is chosen).
    virtual QString orderTypeLabel() const = 0;

signals:
    void serviceChosen();
};

// The registered service selection, or null while none is registered.
ServiceChoice *registeredServiceChoice();

} // namespace corvanta

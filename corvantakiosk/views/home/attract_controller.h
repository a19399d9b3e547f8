#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class ServiceSelectionController;

// What the attract screen does when a customer taps "Tap to Order". The screen makes one and it
// dies with the screen.
class AttractController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AttractController(QObject *parent = nullptr);

    // A retail outlet goes straight to the menu as take-away; any other outlet first asks
    // for the service.
    Q_INVOKABLE void startOrder();

private:
    QPointer<ServiceSelectionController> m_selection;
};

} // namespace corvanta

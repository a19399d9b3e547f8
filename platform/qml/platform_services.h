#pragma once

#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace platform {

// What the QML side of the platform reaches: the process-wide navigator and notice service.
// The QML engine makes this small object itself; the services behind it are the ones the
// controllers call, so both sides always talk to the same instances.
class PlatformServices : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(platform::Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(platform::Notices *notices READ notices CONSTANT)
public:
    explicit PlatformServices(QObject *parent = nullptr);

    Navigator *navigator() const;
    Notices *notices() const;
};

} // namespace platform

#include "platform/qml/platform_services.h"

namespace platform {

PlatformServices::PlatformServices(QObject *parent)
    : QObject(parent)
{ }

Navigator *PlatformServices::navigator() const
{
    return &Navigator::instance();
}

Notices *PlatformServices::notices() const
{
    return &Notices::instance();
}

} // namespace platform

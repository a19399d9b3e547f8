/*
 * Hands QML the process-wide navigator and notice service, and passes on the input method's
 * visibility changes so that bindings on the keyboard state update.
 */
#include "platform/qml/platform_services.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace platform {

PlatformServices::PlatformServices(QObject *parent)
    : QObject(parent)
{
    if (QInputMethod *method = QGuiApplication::inputMethod()) {
        connect(
            method, &QInputMethod::visibleChanged, this, &PlatformServices::keyboardVisibleChanged);
    }
}

Navigator *PlatformServices::navigator() const
{
    return &Navigator::instance();
}

Notices *PlatformServices::notices() const
{
    return &Notices::instance();
}

bool PlatformServices::keyboardVisible()
{
    QInputMethod *method = QGuiApplication::inputMethod();
    return method && method->isVisible();
}

bool PlatformServices::virtualKeyboard()
{
    // The match is exact: an unset variable reads as an empty array and gives false.
    return qgetenv("QT_IM_MODULE") == "qtvirtualkeyboard";
}

} // namespace platform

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
    // Text is typed on Qt Virtual Keyboard, which the application shows itself (the input
    // method module of this process is "qtvirtualkeyboard").
    Q_PROPERTY(bool virtualKeyboard READ virtualKeyboard CONSTANT)
    // The input method's keyboard is on screen (Qt.inputMethod.visible, typed).
    Q_PROPERTY(bool keyboardVisible READ keyboardVisible NOTIFY keyboardVisibleChanged)
public:
    explicit PlatformServices(QObject *parent = nullptr);

    Navigator *navigator() const;
    Notices *notices() const;
    static bool virtualKeyboard();
    static bool keyboardVisible();

signals:
    void keyboardVisibleChanged();
};

} // namespace platform

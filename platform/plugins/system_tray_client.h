#pragma once

#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace platform {

// The application's side of the system-tray plugin. Calls go over the "system_tray" channel;
// the native side reports the tray icon's clicks by calling back over "system_tray/events",
// and every listening client then emits the matching signal. A client listens from
// listen() until stopListening() or its destruction.
class SystemTray : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "system_tray";
    static constexpr const char *kEventsChannel = "system_tray/events";

    explicit SystemTray(Messenger *messenger = nullptr, QObject *parent = nullptr);
    ~SystemTray() override;

    void listen();
    void stopListening();
    bool isListening() const;
    // How many clients of the process listen now.
    static int listenerCount();

    // Each raises MissingPluginException without a native side, PlatformException when the
    // native side cannot do it (no tray on this system, an icon file it cannot read).
    QCoro::Task<void> setIcon(QString iconPath);
    QCoro::Task<void> setToolTip(QString toolTip);
    QCoro::Task<void> popUpContextMenu();

signals:
    void mouseDown();
    void mouseUp();
    void rightMouseDown();
    void rightMouseUp();
    void menuItemClicked(const QString &key);

private:
    MethodChannel m_channel;
    Messenger *m_messenger;
};

} // namespace platform

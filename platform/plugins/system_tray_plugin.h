#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The tray icon itself, as the plugin drives it. `clicked` reports presses on the icon with
// the name of the event the application hears ("onTrayIconMouseDown",
// "onTrayIconRightMouseDown").
class TrayIconBackend
{
public:
    using Clicked = std::function<void(const QString &event)>;

    virtual ~TrayIconBackend() = default;
    // Whether there is a tray to put an icon in.
    virtual bool isAvailable() const = 0;
    // False when the file gives no icon.
    virtual bool setIcon(const QString &iconPath) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void popUpContextMenu() = 0;
    void onClicked(Clicked clicked) { m_clicked = std::move(clicked); }

protected:
    void clicked(const QString &event) const
    {
        if (m_clicked)
            m_clicked(event);
    }

private:
    Clicked m_clicked;
};

// The system's own tray (QSystemTrayIcon), where there is one: a widget application and a
// system tray. Without either it reports itself unavailable and makes no icon.
std::unique_ptr<TrayIconBackend> makeSystemTrayIconBackend();

// Native side of the "system_tray" channel: "setIcon" {iconPath}, "setToolTip" {toolTip} and
// "popUpContextMenu". Clicks on the icon go to the application over "system_tray/events".
// Without a tray every call answers the error "unavailable".
class SystemTrayPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "system_tray";
    static constexpr const char *kEventsChannel = "system_tray/events";

    // No backend: the system's tray.
    explicit SystemTrayPlugin(
        Messenger &messenger, std::unique_ptr<TrayIconBackend> backend = nullptr);
    ~SystemTrayPlugin() override;

    TrayIconBackend &backend() const { return *m_backend; }
    // Sends an icon event to the application, as a click on the icon does.
    QCoro::Task<void> report(QString event);

private:
    QCoro::Task<QVariant> handle(MethodCall call);

    Messenger &m_messenger;
    std::unique_ptr<TrayIconBackend> m_backend;
};

} // namespace platform

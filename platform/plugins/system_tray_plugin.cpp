/*
 * Puts the application's tray commands into effect through a TrayIconBackend and reports clicks
 * back over the events channel. A command passes through handle() to the backend; a click goes the
 * other way, from the icon's activated signal through the backend's callback to report(). The icon
 * is created on first use, after handle() has found a tray available.
 */
#include "platform/plugins/system_tray_plugin.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace platform {

namespace {

QString textArgument(const QVariant &arguments, const char *name)
{
    const QVariant value = arguments.toMap().value(QString::fromLatin1(name));
    // A missing value has no type and fails here too; a number is refused although toString()
    // would have converted it.
    if (value.metaType().id() != QMetaType::QString) {
        throw PlatformException(QStringLiteral("bad_arguments"),
            QStringLiteral("Expected a text \"%1\"").arg(QString::fromLatin1(name)));
    }
    return value.toString();
}

class QtTrayIconBackend : public TrayIconBackend
{
public:
    bool isAvailable() const override
    {
        // The tray icon falls back to widgets where the platform offers no tray of its own,
        // and widgets need a widget application.
        return qobject_cast<QApplication *>(QCoreApplication::instance())
            && QSystemTrayIcon::isSystemTrayAvailable();
    }

    bool setIcon(const QString &iconPath) override
    {
        const QIcon icon(iconPath);
        // The file is checked separately because a QIcon made from a missing file's name need not
        // be null. On failure the icon shown before stays as it was.
        if (!QFileInfo::exists(iconPath) || icon.isNull())
            return false;
        tray().setIcon(icon);
        tray().show();
        return true;
    }

    // May create the icon, but does not show it; that happens in setIcon().
    void setToolTip(const QString &toolTip) override { tray().setToolTip(toolTip); }

    void popUpContextMenu() override
    {
        if (m_icon && m_icon->contextMenu())
            m_icon->contextMenu()->popup(m_icon->geometry().center());
    }

private:
    QSystemTrayIcon &tray()
    {
        // Created late because QSystemTrayIcon may need widgets, which isAvailable() has to
        // confirm first.
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>();
            QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A plain click is reported as a mouse-down and a context request as a right
                    // mouse-down; double and middle clicks are ignored.
                    if (reason == QSystemTrayIcon::Trigger)
                        clicked(QStringLiteral("onTrayIconMouseDown"));
                    else if (reason == QSystemTrayIcon::Context)
                        clicked(QStringLiteral("onTrayIconRightMouseDown"));
                });
        }
        return *m_icon;
    }

    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace

std::unique_ptr<TrayIconBackend> makeSystemTrayIconBackend()
{
    return std::make_unique<QtTrayIconBackend>();
}

SystemTrayPlugin::SystemTrayPlugin(Messenger &messenger, std::unique_ptr<TrayIconBackend> backend)
    : m_messenger(messenger)
    , m_backend(backend ? std::move(backend) : makeSystemTrayIconBackend())
{
    // The guard turns a click that arrives after the plugin is destroyed into a no-op.
    QPointer<SystemTrayPlugin> self(this);
    m_backend->onClicked([self](const QString &event) {
        if (self)
            self->report(event);
    });
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

SystemTrayPlugin::~SystemTrayPlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

QCoro::Task<void> SystemTrayPlugin::report(QString event)
{
    // Nobody listening is no error: no page has asked for the clicks.
    if (!m_messenger.hasHandler(QString::fromLatin1(kEventsChannel)))
        co_return;
    try {
        co_await m_messenger.send(QString::fromLatin1(kEventsChannel), MethodCall {event, {}});
    } catch (const std::exception &error) {
        // The click callback does not await this task, so a failure ends here in the log.
        qDebug() << "SystemTray: the click was not delivered:" << error.what();
    }
}

QCoro::Task<QVariant> SystemTrayPlugin::handle(MethodCall call)
{
    // The checks run in a fixed order: method name, tray, then arguments. An unknown method is
    // therefore "not implemented" even without a tray, and a missing argument on such a system is
    // answered with "unavailable".
    const bool known = call.method == QLatin1String("setIcon")
        || call.method == QLatin1String("setToolTip")
        || call.method == QLatin1String("popUpContextMenu");
    if (!known)
        throw MethodNotImplemented();
    if (!m_backend->isAvailable()) {
        throw PlatformException(
            QStringLiteral("unavailable"), QStringLiteral("No system tray on this system"));
    }
    if (call.method == QLatin1String("setIcon")) {
        const QString path = textArgument(call.arguments, "iconPath");
        if (!m_backend->setIcon(path)) {
            throw PlatformException(
                QStringLiteral("bad_icon"), QStringLiteral("No icon in ") + path);
        }
    } else if (call.method == QLatin1String("setToolTip")) {
        m_backend->setToolTip(textArgument(call.arguments, "toolTip"));
    } else {
        // Reached only for "popUpContextMenu", thanks to the check of known above. A new method
        // needs both a name there and a branch here, or it would open the menu.
        m_backend->popUpContextMenu();
    }
    // An empty value means success; failures have left as exceptions by now.
    co_return QVariant();
}

} // namespace platform

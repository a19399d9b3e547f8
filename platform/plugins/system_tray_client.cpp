/*
 * Sends tray commands to the native side and turns its click events into Qt signals. Commands go
 * through the client's own channel, while events arrive at a handler that passes them to a
 * process-wide list of listening clients. listen() joins that list and installs the handler;
 * stopListening() leaves the list but not the handler.
 */
#include "platform/plugins/system_tray_client.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace platform {

namespace {

// Shared by all clients in the process, whichever messenger they use; QPointer entries turn null
// when a client is destroyed.
QList<QPointer<SystemTray>> &listeners()
{
    static QList<QPointer<SystemTray>> clients;
    return clients;
}

void deliver(const QString &method, const QVariant &arguments)
{
    // Works on a copy, because a slot may start or stop listening, or delete a client, while the
    // loop runs.
    const auto clients = listeners();
    for (const QPointer<SystemTray> &client : clients) {
        if (!client)
            continue;
        if (method == QLatin1String("onTrayIconMouseDown"))
            emit client->mouseDown();
        else if (method == QLatin1String("onTrayIconMouseUp"))
            emit client->mouseUp();
        else if (method == QLatin1String("onTrayIconRightMouseDown"))
            emit client->rightMouseDown();
        else if (method == QLatin1String("onTrayIconRightMouseUp"))
            emit client->rightMouseUp();
        else if (method == QLatin1String("onTrayMenuItemClick"))
            emit client->menuItemClicked(arguments.toMap().value(QStringLiteral("key")).toString());
    }
}

// One handler per messenger serves every listening client.
void answerEventsOn(Messenger &messenger)
{
    messenger.setHandler(QString::fromLatin1(SystemTray::kEventsChannel),
        [](MethodCall call) -> QCoro::Task<QVariant> {
            // Keep these names in step with the branches in deliver(): a name found only here
            // would be answered as handled without any signal.
            static const QStringList known {QStringLiteral("onTrayIconMouseDown"),
                QStringLiteral("onTrayIconMouseUp"), QStringLiteral("onTrayIconRightMouseDown"),
                QStringLiteral("onTrayIconRightMouseUp"), QStringLiteral("onTrayMenuItemClick")};
            if (!known.contains(call.method))
                throw MethodNotImplemented();
            deliver(call.method, call.arguments);
            co_return QVariant();
        });
}

} // namespace

SystemTray::SystemTray(Messenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(kChannel), messenger)
    , m_messenger(messenger)
{ }

SystemTray::~SystemTray()
{
    // Done here because the list's pointers still hold this address; they are cleared later, in
    // the QObject destructor.
    stopListening();
}

void SystemTray::listen()
{
    // A second call must not add a second entry, or each click would be signalled twice.
    if (isListening())
        return;
    listeners().append(this);
    answerEventsOn(m_messenger ? *m_messenger : Messenger::current());
}

void SystemTray::stopListening()
{
    listeners().removeAll(this);
    listeners().removeAll(nullptr);
}

bool SystemTray::isListening() const
{
    const auto &clients = listeners();
    return std::any_of(clients.cbegin(), clients.cend(),
        [this](const QPointer<SystemTray> &client) { return client.data() == this; });
}

int SystemTray::listenerCount()
{
    // Destroyed clients are cleared out first so that they are not counted.
    listeners().removeAll(nullptr);
    return int(listeners().size());
}

QCoro::Task<void> SystemTray::setIcon(QString iconPath)
{
    // The key must match the one the native side reads; a failure there reaches whoever awaits
    // this task.
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("iconPath"), iconPath);
    co_await m_channel.invokeMethod(QString::fromLatin1("setIcon"), arguments);
}

QCoro::Task<void> SystemTray::setToolTip(QString toolTip)
{
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("toolTip"), toolTip);
    co_await m_channel.invokeMethod(QString::fromLatin1("setToolTip"), arguments);
}

QCoro::Task<void> SystemTray::popUpContextMenu()
{
    co_await m_channel.invokeMethod(QString::fromLatin1("popUpContextMenu"));
}

} // namespace platform

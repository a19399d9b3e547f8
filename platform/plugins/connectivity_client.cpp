/*
 * Asks the native side which connections are up and passes its change calls on to the clients.
 * Each client enters itself in a shared list when built and leaves it when destroyed; the channel
 * handler walks that list, so it depends on no single client.
 */
#include "platform/plugins/connectivity_client.h"

#include <QList>
#include <QPointer>

namespace platform {

namespace {

QList<QPointer<Connectivity>> &liveClients()
{
    static QList<QPointer<Connectivity>> clients;
    return clients;
}

QStringList kindsOf(const QVariant &value)
{
    QStringList kinds;
    for (const QVariant &item : value.toList())
        kinds << item.toString();
    // An empty list, or a value that converts to none, reads as "none", so callers always get at
    // least one kind.
    if (kinds.isEmpty())
        kinds << QStringLiteral("none");
    return kinds;
}

// One handler per messenger serves every client, so that several services can listen.
void listenOn(Messenger &messenger)
{
    messenger.setHandler(QString::fromLatin1(Connectivity::kChangesChannel),
        [](MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method != QLatin1String("changed"))
                throw MethodNotImplemented();
            const QStringList kinds = kindsOf(call.arguments);
            // Loops over a copy, since a slot may create or destroy clients; one destroyed
            // meanwhile reads as null and is skipped.
            const auto clients = liveClients();
            for (const QPointer<Connectivity> &client : clients) {
                if (client)
                    emit client->connectivityChanged(kinds);
            }
            co_return QVariant();
        });
}

} // namespace

Connectivity::Connectivity(Messenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(kChannel), messenger)
{
    liveClients().append(this);
    listenOn(messenger ? *messenger : Messenger::current());
}

Connectivity::~Connectivity()
{
    liveClients().removeAll(this);
    liveClients().removeAll(nullptr);
}

QCoro::Task<QStringList> Connectivity::checkConnectivity()
{
    auto call = m_channel.invokeMethod(QString::fromLatin1("check"));
    const QVariant reply = co_await call;
    co_return kindsOf(reply);
}

bool Connectivity::isConnected(const QStringList &kinds)
{
    // Both [] and ["none"] give false; ["wifi"] gives true.
    return !kinds.isEmpty() && !(kinds.size() == 1 && kinds.first() == QLatin1String("none"));
}

} // namespace platform

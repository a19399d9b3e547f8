/*
 * Answers which kinds of connection are up and tells the application when they change. A timer
 * runs refresh(), which compares a fresh look with m_last and sends the new list when the two
 * differ; a "check" call takes the same look through current(). Both paths write m_last, so what
 * the application learned by asking is not announced to it again.
 */
#include "platform/plugins/connectivity_plugin.h"

#include <QDebug>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace platform {

// The first timed look comes one poll period after construction, 5 seconds by default; until then
// m_last stays empty unless a "check" fills it.
ConnectivityPlugin::ConnectivityPlugin(Messenger &messenger, Durations durations)
    : m_messenger(messenger)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
    connect(&m_poll, &QTimer::timeout, this, &ConnectivityPlugin::refresh);
    m_poll.start(durations.poll);
}

ConnectivityPlugin::~ConnectivityPlugin()
{
    // The handler captures this, so it has to come off the messenger before the object goes.
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

void ConnectivityPlugin::setProbe(Probe probe)
{
    m_probe = std::move(probe);
}

void ConnectivityPlugin::setPollInterval(std::chrono::milliseconds interval)
{
    m_poll.start(interval);
}

QStringList ConnectivityPlugin::current()
{
    QStringList kinds = m_probe ? m_probe() : probeSystem();
    // An empty list is never returned, which lets refresh() read an empty m_last as "not looked
    // yet".
    if (kinds.isEmpty())
        kinds << QString::fromLatin1("none");
    return kinds;
}

void ConnectivityPlugin::refresh()
{
    const QStringList kinds = current();
    if (m_last.isEmpty()) {
        m_last = kinds; // the first look sets the baseline
        return;
    }
    if (kinds == m_last)
        return;
    // Stored before sending, so a change goes out once, even when nobody listens or the delivery
    // fails. With {"ethernet"} kept, a look that finds {"wifi"} sends it, and the next {"wifi"}
    // returns above.
    m_last = kinds;
    report(kinds);
}

QCoro::Task<void> ConnectivityPlugin::report(QStringList kinds)
{
    // Nobody listening is not an error: the application may not have asked for changes.
    if (!m_messenger.hasHandler(QString::fromLatin1(kChangesChannel)))
        co_return;
    try {
        MethodCall call {QString::fromLatin1("changed"), kinds};
        auto sending = m_messenger.send(QString::fromLatin1(kChangesChannel), std::move(call));
        co_await sending;
    } catch (const std::exception &error) {
        // refresh() does not await this task, so a failed delivery has to be caught and logged
        // here.
        qDebug() << "Connectivity: the change was not delivered:" << error.what();
    }
}

QCoro::Task<QVariant> ConnectivityPlugin::handle(MethodCall call)
{
    if (call.method != QLatin1String("check"))
        throw MethodNotImplemented();
    const QStringList kinds = current();
    m_last = kinds;
    co_return kinds;
}

namespace {

bool networkInformationLoaded()
{
    // The load is tried once per process; after a failure every later look goes straight to the
    // interfaces.
    static const bool loaded = [] {
        if (QNetworkInformation::instance())
            return true;
        return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability
            | QNetworkInformation::Feature::TransportMedium);
    }();
    return loaded && QNetworkInformation::instance();
}

} // namespace

QStringList ConnectivityPlugin::probeSystem()
{
    if (networkInformationLoaded()) {
        QNetworkInformation *info = QNetworkInformation::instance();
        if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
            return {QString::fromLatin1("none")};
        // Local, site and online reachability all count as connected here; an unknown one leaves
        // the answer to the interfaces.
        if (info->reachability() != QNetworkInformation::Reachability::Unknown) {
            switch (info->transportMedium()) {
            case QNetworkInformation::TransportMedium::Ethernet:
                return {QString::fromLatin1("ethernet")};
            case QNetworkInformation::TransportMedium::WiFi:
                return {QString::fromLatin1("wifi")};
            case QNetworkInformation::TransportMedium::Cellular:
                return {QString::fromLatin1("mobile")};
            default:
                break; // unknown medium: the interfaces tell more
            }
        }
    }
    return probeInterfaces();
}

QStringList ConnectivityPlugin::probeInterfaces()
{
    QStringList kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // A card that is switched on but has no cable can be up without running, so both flags are
        // required.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        QString kind;
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            kind = QString::fromLatin1("ethernet");
            break;
        case QNetworkInterface::Wifi: // also IEEE 802.11
            kind = QString::fromLatin1("wifi");
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ppp:
            kind = QString::fromLatin1("mobile");
            break;
        case QNetworkInterface::Virtual:
            kind = QString::fromLatin1("vpn");
            break;
        default:
            kind = QString::fromLatin1("other");
            break;
        }
        // The list holds kinds, not cards: two Ethernet cards and one Wi-Fi card in use give
        // "ethernet" and "wifi" once each, in the order the system lists them.
        if (!kinds.contains(kind))
            kinds << kind;
    }
    if (kinds.isEmpty())
        kinds << QString::fromLatin1("none");
    return kinds;
}

} // namespace platform

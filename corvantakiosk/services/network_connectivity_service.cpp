/*
 * Finds out whether the internet can be reached and publishes the changes. A report of the
 * monitor, from the initial check or from its change signal, goes to _updateConnectionStatus,
 * which probes only when some link is up. The probe tries two TCP endpoints and then a name
 * lookup, and stops at the first success. Updates may overlap while they wait, so they share the
 * counter m_updates and an overtaken outcome is dropped before _setConnected can store and publish
 * it.
 */
#include "corvantakiosk/services/network_connectivity_service.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/with_timeout.h"

#include <QCoro/QCoroSignal>
#include <QHostInfo>
#include <QTcpSocket>

#include <optional>

namespace corvanta {

namespace {

constexpr const char *kNoLink = "none";

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// Splits at the last colon, so an IPv6 address keeps its own: "[::1]:443" gives "::1" and 443.
// Only a literal address passes, because setAddress resolves no names; a host name gives no
// endpoint.
std::optional<Endpoint> parseEndpoint(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Refuses a missing colon (-1) as well as an empty host (0, as in ":443").
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    QHostAddress address;
    // The range must be checked before the cast to 16 bits: 65979 would otherwise turn into port
    // 443.
    if (!ok || port == 0 || port > 65535 || !address.setAddress(host))
        return std::nullopt;
    return Endpoint {address, quint16(port)};
}

// Opens a TCP connection and closes it at once; true when it was accepted within the limit.
QCoro::Task<bool> knock(QString endpointText, std::chrono::milliseconds limit)
{
    // An unreadable endpoint counts as one that does not answer, so the probe moves on to its next
    // try.
    const auto endpoint = parseEndpoint(endpointText);
    if (!endpoint)
        co_return false;
    QTcpSocket socket;
    socket.connectToHost(endpoint->address, endpoint->port);
    // One deadline covers all state changes together. With a limit of 3000 ms and a change after
    // 1000 ms, the next wait gets at most 2000 ms. A refused connection returns to the unconnected
    // state and ends the loop early.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (socket.state() != QAbstractSocket::ConnectedState
        && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        auto waiting = qCoro(&socket, &QAbstractSocket::stateChanged, left);
        const auto changed = co_await std::move(waiting);
        // An empty result means that the wait ran out of time.
        if (!changed)
            break;
    }
    // Read before abort(), which puts the socket back to unconnected.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}

// Makes the callback of QHostInfo awaitable. The callback shares ownership of the state, so the
// addresses have a place to go even if this coroutine is destroyed first.
QCoro::Task<QList<QHostAddress>> systemLookup(QString hostName)
{
    struct State
    {
        CompletionSignal signal;
        QList<QHostAddress> addresses;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    QHostInfo::lookupHost(hostName, &state->signal, [state](const QHostInfo &info) {
        state->addresses = info.addresses();
        state->done = true;
        emit state->signal.finished();
    });
    // Waiting for a signal that was already emitted would never end, so the flag is looked at
    // first.
    if (!state->done) {
        auto waiting = qCoro(&state->signal, &CompletionSignal::finished);
        co_await std::move(waiting);
    }
    co_return state->addresses;
}

} // namespace

// Leaves the lookup function empty, for the constructor to fill in, and the limit at its default.
NetworkConnectivityService::Probe NetworkConnectivityService::Probe::fromInstallation()
{
    const InstallationSettings &settings = InstallationSettings::current();
    Probe probe;
    probe.primaryEndpoint = settings.reachabilityPrimaryEndpoint;
    probe.secondaryEndpoint = settings.reachabilitySecondaryEndpoint;
    probe.lookupHost = settings.reachabilityLookupHost;
    return probe;
}

NetworkConnectivityService::NetworkConnectivityService(QObject *parent)
    : NetworkConnectivityService(Probe::fromInstallation(), parent)
{ }

NetworkConnectivityService::NetworkConnectivityService(Probe probe, QObject *parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_monitor(std::make_unique<platform::Connectivity>())
{
    if (!m_probe.lookup)
        m_probe.lookup = systemLookup;
}

NetworkConnectivityService::~NetworkConnectivityService() = default;

void NetworkConnectivityService::onInit()
{
    runInBackground(_initConnectivity());
    _listenToConnectivityChanges();
}

void NetworkConnectivityService::onClose()
{
    // A probe under way is not cancelled. This flag keeps its outcome from being stored or
    // published when it finishes later.
    m_closed = true;
    disconnect(m_subscription);
    m_subscription = {};
}

QCoro::Task<> NetworkConnectivityService::_initConnectivity()
{
    // The service may be destroyed while this coroutine waits. The pointer is then null, and
    // members may be used after a wait only once it has been checked.
    QPointer<NetworkConnectivityService> self(this);
    QStringList results;
    try {
        auto asking = m_monitor->checkConnectivity();
        results = co_await std::move(asking);
    } catch (...) {
        diag(QStringLiteral("Connectivity check failed: ")
            + describeError(std::current_exception()));
        // Offline until the monitor reports otherwise; nothing is published for it.
        if (self)
            m_isConnected = false;
        co_return;
    }
    if (!self)
        co_return;
    auto updating = _updateConnectionStatus(results);
    co_await std::move(updating);
}

void NetworkConnectivityService::_listenToConnectivityChanges()
{
    // A second connection would handle each report twice.
    if (m_subscription)
        return;
    m_subscription = connect(m_monitor.get(), &platform::Connectivity::connectivityChanged, this,
        [this](const QStringList &results) { runInBackground(_updateConnectionStatus(results)); });
}

QCoro::Task<> NetworkConnectivityService::_updateConnectionStatus(QStringList results)
{
    QPointer<NetworkConnectivityService> self(this);
    // Numbers this report. If report 4 comes in while report 3 is probing, report 3 later finds
    // the counter at 4 and gives up.
    const quint64 update = ++m_updates;
    // Any entry other than "none" means that a link is up: "none", "wifi" leads to a probe. An
    // empty list, or one with nothing but "none", counts as offline without probing.
    QString taken = QLatin1String(kNoLink);
    for (const QString &result : results) {
        if (result != QLatin1String(kNoLink)) {
            taken = result;
            break;
        }
    }
    bool connected = false;
    if (taken != QLatin1String(kNoLink)) {
        auto probing = _checkInternetConnection();
        connected = co_await std::move(probing);
    }
    // The pointer must be tested first, since reading m_updates already needs a living service.
    if (!self || update != m_updates)
        co_return;
    _setConnected(connected);
}

void NetworkConnectivityService::_setConnected(bool connected)
{
    // The flag starts as true, so a successful first probe publishes nothing, while a failed one
    // publishes false.
    if (m_closed || connected == m_isConnected)
        return;
    // Set before the signal, so that a slot reading isConnected() sees the new value.
    m_isConnected = connected;
    emit connectionChanges(connected);
    diag(connected ? QStringLiteral("Internet connection restored")
                   : QStringLiteral("Internet connection lost"));
}

// The tries run one after another, each with its own limit: with the default of 3 seconds a
// negative answer can take about 9 seconds.
QCoro::Task<bool> NetworkConnectivityService::_checkInternetConnection()
{
    const Probe probe = m_probe; // the service may go while the probe waits
    auto first = knock(probe.primaryEndpoint, probe.limit);
    if (co_await std::move(first))
        co_return true;
    auto second = knock(probe.secondaryEndpoint, probe.limit);
    if (co_await std::move(second))
        co_return true;
    try {
        // A lookup cut off by the limit runs on to its end: it keeps its own copy of the
        // lookup function, whose captures would otherwise go with this frame.
        auto lookup = [](std::shared_ptr<const Lookup> function,
                          QString host) -> QCoro::Task<QList<QHostAddress>> {
            auto inner = (*function)(host);
            QList<QHostAddress> addresses = co_await std::move(inner);
            co_return addresses;
        }(std::make_shared<const Lookup>(probe.lookup), probe.lookupHost);
        auto looking = withTimeout(std::move(lookup), probe.limit);
        const QList<QHostAddress> addresses = co_await std::move(looking);
        for (const QHostAddress &address : addresses) {
            // A failed lookup of the system resolver arrives as an empty list and so counts as no
            // answer.
            if (!address.isNull())
                co_return true;
        }
        co_return false;
    } catch (const TimeoutError &) {
        // Running out of time is an ordinary negative answer and is not logged, unlike the other
        // errors below.
        co_return false;
    } catch (...) {
        diag(QStringLiteral("Internet check failed: ") + describeError(std::current_exception()));
        co_return false;
    }
}

} // namespace corvanta

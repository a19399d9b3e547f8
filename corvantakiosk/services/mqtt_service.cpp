/*
 * Keeps one MQTT 5 client running on the Qt event loop and turns messages on the branch's payment
 * topic into payment events. connect() reads the settings, finds the address and hands it to
 * startAttempt(); socket notifiers and a housekeeping timer then drive the library. The library's
 * callbacks queue their reactions with the current m_generation, and dropClient() raises that
 * number so that reactions meant for a former client do nothing. A failed attempt passes through
 * failAttempt() and the retry timer, whereas the loss of an established connection leads straight
 * to a new connect(). Once connected, followBranch() keeps the subscription in step with the
 * branch id.
 */
#include "corvantakiosk/services/mqtt_service.h"

#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/async/reply_wait.h"

#include "core_package/json/json_value.h"
#include "core_package/json/text_form.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>

#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace corvanta {

namespace {

// The two event types that handlePaymentMessage() passes on; the comparison is exact, including
// case.
const QString kConfirmed = QStringLiteral("payment-confirmed");
const QString kFailed = QStringLiteral("payment-failed");
// No branch looked at yet on this connection (branch ids are positive; 0 means none).
constexpr qint64 kNoBranchYet = -1;
// Room in a packet beyond its payload (fixed header, topic, properties).
constexpr qint64 kPacketOverheadBytes = 64 * 1024;
// The largest packet MQTT can carry (the remaining length's limit and its header).
constexpr qint64 kLargestMqttPacket = 268'435'455 + 5;

void mqttDiag(const QString &line)
{
    diag(QStringLiteral("[MQTT] ") + line);
}

// Library errors and CONNACK reasons as text; neither ever holds a credential.
QString errorText(int rc)
{
    return QString::fromUtf8(mosquitto_strerror(rc));
}

QString reasonText(int reasonCode)
{
    return QString::fromUtf8(mosquitto_reason_string(reasonCode)) + QStringLiteral(" (")
        + QString::number(reasonCode) + QLatin1Char(')');
}

// The local static makes the library's set-up run once per process, however many services are
// constructed.
void initialiseLibraryOnce()
{
    static const bool initialised = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace

MqttService::Connection MqttService::Connection::fromEnvironment()
{
    Connection connection;
    connection.host = EnvironmentConfig::mqttBrokerHost();
    connection.port = EnvironmentConfig::mqttPort();
    connection.username = EnvironmentConfig::mqttUsername();
    connection.password = EnvironmentConfig::mqttPassword();
    return connection;
}

// Sets up timers, signals and default sources but opens nothing; the first connect() does that.
// The sources are functions, so settings and branch id are asked for when needed rather than fixed
// here.
MqttService::MqttService(ClientIdSource clientId, QObject *parent)
    : QObject(parent)
    , m_clientId(std::move(clientId))
    , m_branchId([] { return StoreInfoManager::branchId(); })
    , m_connection([] { return Connection::fromEnvironment(); })
{
    initialiseLibraryOnce();
    m_connectTimeout.setSingleShot(true);
    m_retry.setSingleShot(true);
    QObject::connect(&m_housekeeping, &QTimer::timeout, this, &MqttService::onHousekeeping);
    QObject::connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &MqttService::followBranch);
    // The time-out covers everything from the name look-up to the broker's answer. The
    // m_connecting test keeps a late timeout from failing a connection that has already succeeded.
    QObject::connect(&m_connectTimeout, &QTimer::timeout, this, [this] {
        if (m_connecting)
            failAttempt(QStringLiteral("no answer from the broker in time"));
    });
    QObject::connect(&m_retry, &QTimer::timeout, this, [this] { connect(); });
}

// The client holds a raw pointer to this service, so it has to be gone before the members are.
MqttService::~MqttService()
{
    dropClient();
}

// Takes effect at the next connect(); a running connection keeps the settings it was made with.
void MqttService::setConnectionSource(ConnectionSource source)
{
    m_connection = std::move(source);
}

// Does not look at the branch by itself: the new source is first asked when followBranch() next
// runs on a connection.
void MqttService::setBranchIdSource(BranchIdSource source)
{
    m_branchId = std::move(source);
}

// Timers already running keep their interval; the new values count from the next time each is
// started.
void MqttService::setDurations(const Durations &durations)
{
    m_durations = durations;
}

// Branch 42 gives "kiosk/rest-42/payment". The text must match the topic the sender publishes to,
// character for character.
QString MqttService::topicForBranch(qint64 branchId)
{
    return QStringLiteral("kiosk/rest-") + QString::number(branchId) + QStringLiteral("/payment");
}

// ---- Connecting ------------------------------------------------------------------------

QCoro::Task<> MqttService::connect()
{
    // m_connecting stays true until the broker accepts or failAttempt() runs, so calls made
    // meanwhile change nothing.
    if (m_connecting)
        co_return;
    m_connecting = true;
    // A call made during the retry delay takes the place of the pending retry.
    m_retry.stop();
    // Raises m_generation, so it has to come before the look-up below takes its copy of that
    // number.
    dropClient();

    Connection connection;
    try {
        connection = m_connection();
    } catch (const std::exception &error) {
        // Settings that cannot be read count as a failed attempt, so they are asked for again
        // after the retry delay.
        failAttempt(QStringLiteral("no broker settings: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    m_connectTimeout.start(m_durations.connectTimeout);
    mqttDiag(QStringLiteral("connecting to ") + connection.host + QLatin1Char(':')
        + QString::number(connection.port));

    // The name is looked up off the event loop so that a slow resolver never freezes the
    // screen; the connect time-out covers the look-up too.
    QHostAddress literal;
    // A host written as an IP address needs no look-up.
    if (literal.setAddress(connection.host)) {
        startAttempt(connection, literal.toString());
        co_return;
    }
    const quint64 generation = m_generation;
    QHostInfo::lookupHost(
        connection.host, this, [this, generation, connection](const QHostInfo &info) {
            // The answer may come after the time-out has ended this attempt, or after a newer one
            // has begun; it must not start a client then.
            if (generation != m_generation || !m_connecting)
                return;
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                failAttempt(QStringLiteral("broker host not found: ") + info.errorString());
                return;
            }
            // A name with several addresses: each failed attempt moves on to the next one.
            const auto addresses = info.addresses();
            // With three addresses, failure counts 0, 1, 2 and 3 pick addresses 0, 1, 2 and 0. An
            // accepted connection sets the count back to 0, so the next look-up starts from the
            // first address.
            startAttempt(connection, addresses.at(m_failedAttempts % addresses.size()).toString());
        });
}

void MqttService::startAttempt(const Connection &connection, const QString &address)
{
    const QByteArray clientId = m_clientId ? m_clientId().toUtf8() : QByteArray();
    // An empty id is passed as null, which lets the library choose one. The session starts clean
    // (true), so no subscription survives from an earlier connection and followBranch() has to
    // subscribe anew. The last argument comes back as self in the callbacks.
    m_client = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, this);
    if (!m_client) {
        failAttempt(QStringLiteral("the client could not be made"));
        return;
    }
    // Has to be set before connecting: the packet size property below exists only in MQTT 5.
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m_client, &MqttService::connectCallback);
    mosquitto_disconnect_v5_callback_set(m_client, &MqttService::disconnectCallback);
    mosquitto_message_v5_callback_set(m_client, &MqttService::messageCallback);
    mosquitto_subscribe_v5_callback_set(m_client, &MqttService::subscribeCallback);

    const QByteArray user = connection.username.toUtf8();
    const QByteArray password = connection.password.toUtf8();
    // Without a user name no credentials are set, even if a password is configured.
    if (!user.isEmpty()) {
        const int rc = mosquitto_username_pw_set(
            m_client, user.constData(), password.isEmpty() ? nullptr : password.constData());
        if (rc != MOSQ_ERR_SUCCESS) {
            failAttempt(QStringLiteral("credentials not accepted by the client: ") + errorText(rc));
            return;
        }
    }

    // The broker is told the largest packet this client takes (MQTT 5's maximum packet size
    // in CONNECT): a larger message is never sent, so it is never buffered here. The library
    // keeps CONNECT properties only through its blocking connect call; given a port that it
    // refuses before it connects, that call keeps them for the asynchronous connect below.
    {
        mosquitto_property *properties = nullptr;
        // For example, an input limit of 1,048,576 bytes plus 65,536 of overhead announces
        // 1,114,112 bytes. The upper bound keeps the number within what a packet can carry and so
        // within 32 bits, and the floor of 1024 keeps a tiny or negative limit from becoming zero
        // or wrapping round.
        const qint64 limit = std::min<qint64>(
            platform::maxInputBytes() + kPacketOverheadBytes, kLargestMqttPacket);
        mosquitto_property_add_int32(
            &properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, quint32(std::max<qint64>(limit, 1024)));
        // Port -1 is there to be refused, so MOSQ_ERR_INVAL is the expected result; any other code
        // ends the attempt.
        const int kept = mosquitto_connect_bind_v5(m_client, "", -1, 0, nullptr, properties);
        // The library has made its own copy by now, so the list built here is freed on both paths.
        mosquitto_property_free_all(&properties);
        if (kept != MOSQ_ERR_INVAL) {
            failAttempt(QStringLiteral("the packet size limit was not taken: ") + errorText(kept));
            return;
        }
    }
    const QByteArray host = address.toUtf8();
    // Success means just that the attempt is under way; the broker's verdict arrives later through
    // connectCallback().
    const int rc = mosquitto_connect_async(m_client, host.constData(), connection.port,
        static_cast<int>(m_durations.keepAlive.count()));
    if (rc != MOSQ_ERR_SUCCESS) {
        failAttempt(errorText(rc));
        return;
    }
    // The socket exists from here on, and without notifiers nothing would move the handshake
    // forward.
    syncNotifiers();
    m_housekeeping.start(m_durations.housekeeping);
}

// The common end of a failed attempt, whatever the cause. The delay before the retry is the same
// every time and the number of retries has no limit; the failure count serves to choose the next
// address.
void MqttService::failAttempt(const QString &reason)
{
    mqttDiag(QStringLiteral("connection attempt failed: ") + reason
        + QStringLiteral("; retrying in ") + QString::number(m_durations.retryDelay.count())
        + QStringLiteral(" ms"));
    dropClient();
    // Must be cleared before the retry timer fires, otherwise connect() would return at once.
    m_connecting = false;
    ++m_failedAttempts;
    m_connectTimeout.stop();
    emit attemptFailed(reason);
    m_retry.start(m_durations.retryDelay);
}

void MqttService::connectionEnded(const QString &reason)
{
    // An end before the broker's acceptance is a failed attempt and waits for the retry delay; an
    // established connection that is lost is replaced without delay.
    if (m_connecting) {
        failAttempt(reason);
        return;
    }
    if (!m_connected)
        return;
    mqttDiag(QStringLiteral("disconnected: ") + reason);
    // The client goes first, so slots of connectedChanged(false) run when the old one no longer
    // exists.
    dropClient();
    m_connected = false;
    emit connectedChanged(false);
    connect();
}

// Disconnects and frees the current client before anything else is made. Its callbacks and
// queued reactions are ignored from here on.
void MqttService::dropClient()
{
    // A reaction queued under the former number finds a different one when it runs and returns,
    // even if a new client is in place by then.
    ++m_generation;
    m_housekeeping.stop();
    m_topic.clear();
    // Forgetting the branch makes followBranch() subscribe again on the next connection although
    // the branch id is the same.
    m_topicBranch = kNoBranchYet;
    m_subscribeMid = -1;
    // The notifiers may be the ones whose signal is running: disable now, delete later.
    for (auto *notifier : {m_readNotifier.data(), m_writeNotifier.data()}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier.clear();
    m_writeNotifier.clear();
    if (m_client) {
        // Callbacks are taken off before the disconnect, so a deliberate close is not reported as
        // a lost connection.
        mosquitto_disconnect_v5_callback_set(m_client, nullptr);
        mosquitto_connect_v5_callback_set(m_client, nullptr);
        mosquitto_message_v5_callback_set(m_client, nullptr);
        mosquitto_subscribe_v5_callback_set(m_client, nullptr);
        if (m_connected)
            mosquitto_disconnect(m_client);
        // The notifiers are disabled by this point, because destroying the client closes the
        // socket they watch.
        mosquitto_destroy(m_client);
        m_client = nullptr;
    }
}

// ---- Driving the client from the event loop --------------------------------------------

void MqttService::syncNotifiers()
{
    if (!m_client)
        return;
    const int fd = mosquitto_socket(m_client);
    if (fd < 0)
        return;
    // A different descriptor means the library has opened another socket. Both notifiers are made
    // together, so checking the read one is enough.
    if (!m_readNotifier || m_readNotifier->socket() != fd) {
        if (m_readNotifier) {
            m_readNotifier->setEnabled(false);
            m_readNotifier->deleteLater();
        }
        if (m_writeNotifier) {
            m_writeNotifier->setEnabled(false);
            m_writeNotifier->deleteLater();
        }
        m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        QObject::connect(
            m_readNotifier, &QSocketNotifier::activated, this, &MqttService::onReadable);
        QObject::connect(
            m_writeNotifier, &QSocketNotifier::activated, this, &MqttService::onWritable);
    }
    m_readNotifier->setEnabled(true);
    // A socket is writable nearly all the time, so a write notifier left on with nothing to send
    // would keep the event loop spinning. This is why syncNotifiers() must follow calls that may
    // queue a packet.
    m_writeNotifier->setEnabled(mosquitto_want_write(m_client));
}

// The library closes its socket before it reports the loss; whatever a loop call did, the
// notifiers follow the socket again, and a closed socket ends the connection.
void MqttService::afterLoopCall(int rc)
{
    if (!m_client)
        return;
    if (mosquitto_socket(m_client) < 0) {
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(false);
        const quint64 generation = m_generation;
        const QString reason
            = rc == MOSQ_ERR_SUCCESS ? QStringLiteral("connection closed") : errorText(rc);
        // The disconnect callback may already have queued a reaction to the same loss. The first
        // to run drops the client and raises the generation, so the second does nothing.
        QMetaObject::invokeMethod(
            this,
            [this, generation, reason] {
                if (generation == m_generation)
                    connectionEnded(reason);
            },
            Qt::QueuedConnection);
        return;
    }
    // The loop call may have emptied the output or added to it, so the write notifier is set
    // afresh.
    syncNotifiers();
}

void MqttService::onReadable()
{
    if (!m_client)
        return;
    // The library's callbacks can run inside this call, which is why they must not drop the client
    // themselves.
    afterLoopCall(mosquitto_loop_read(m_client, 1));
}

void MqttService::onWritable()
{
    if (!m_client)
        return;
    afterLoopCall(mosquitto_loop_write(m_client, 1));
}

// Keep-alive pings depend on this timer: on a quiet connection the socket notifiers have no reason
// to fire, and a dead link would go unnoticed.
void MqttService::onHousekeeping()
{
    if (!m_client || mosquitto_socket(m_client) < 0)
        return;
    afterLoopCall(mosquitto_loop_misc(m_client));
}

// ---- Callbacks (inside the library: they only record and queue) -------------------------

void MqttService::connectCallback(
    mosquitto *client, void *self, int rc, int, const mosquitto_property *)
{
    // self is the service given to mosquitto_new(); comparing the clients keeps out a call from
    // one that has been replaced.
    auto *service = static_cast<MqttService *>(self);
    if (service && client == service->m_client)
        service->onConnected(rc);
}

void MqttService::disconnectCallback(
    mosquitto *client, void *self, int rc, const mosquitto_property *)
{
    auto *service = static_cast<MqttService *>(self);
    if (service && client == service->m_client)
        service->onDisconnected(rc);
}

void MqttService::messageCallback(
    mosquitto *client, void *self, const mosquitto_message *message, const mosquitto_property *)
{
    auto *service = static_cast<MqttService *>(self);
    if (!service || client != service->m_client || !message)
        return;
    // A payload past the installation's limit is refused before a byte of it is copied.
    if (const qint64 limit = platform::maxInputBytes(); message->payloadlen > limit) {
        mqttDiag(QStringLiteral("payment message of %1 bytes refused (the limit is %2 bytes)")
                     .arg(message->payloadlen)
                     .arg(limit));
        return;
    }
    // The message is freed when the callback returns: copy it.
    const QString topic = QString::fromUtf8(message->topic);
    // This constructor copies the bytes, so the queued handler owns its data.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    service->onMessage(topic, payload);
}

void MqttService::subscribeCallback(mosquitto *client, void *self, int mid, int count,
    const int *granted, const mosquitto_property *)
{
    auto *service = static_cast<MqttService *>(self);
    // One filter is sent per request, so the first entry is the answer; a reply without entries is
    // treated as a refusal.
    if (service && client == service->m_client)
        service->onSubscribed(mid, count > 0 && granted ? granted[0] : MQTT_RC_UNSPECIFIED);
}

// Queued because a refusal leads to failAttempt(), which destroys the client, and the library is
// still using that client while its callback runs.
void MqttService::onConnected(int reasonCode)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, reasonCode] {
            // A time-out may have ended the attempt while this reaction was waiting in the queue.
            if (generation != m_generation || !m_connecting)
                return;
            if (reasonCode != MQTT_RC_SUCCESS) {
                failAttempt(QStringLiteral("refused by the broker: ") + reasonText(reasonCode));
                return;
            }
            m_connecting = false;
            m_failedAttempts = 0;
            m_connectTimeout.stop();
            // Set before the signal and before followBranch(), which returns at once while
            // m_connected is false.
            m_connected = true;
            mqttDiag(QStringLiteral("connected"));
            emit connectedChanged(true);
            followBranch();
        },
        Qt::QueuedConnection);
}

void MqttService::onDisconnected(int reasonCode)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, reasonCode] {
            if (generation == m_generation)
                connectionEnded(errorText(reasonCode));
        },
        Qt::QueuedConnection);
}

void MqttService::onMessage(const QString &topic, const QByteArray &payload)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, topic, payload] {
            // The topic is compared when the reaction runs, not when the message arrived: after a
            // move from branch 7 to 9, a message still queued for "kiosk/rest-7/payment" is
            // dropped.
            if (generation != m_generation || topic != m_topic)
                return;
            handlePaymentMessage(QString::fromUtf8(payload));
        },
        Qt::QueuedConnection);
}

void MqttService::onSubscribed(int mid, int grantedQos)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, mid, grantedQos] {
            // An answer to an earlier subscription, overtaken by a change of branch, carries
            // another message id and is ignored.
            if (generation != m_generation || mid != m_subscribeMid)
                return;
            // Granted QoS levels are 0 to 2, while refusals start at 128 (MQTT_RC_UNSPECIFIED), so
            // one comparison tells them apart.
            if (grantedQos >= MQTT_RC_UNSPECIFIED) {
                mqttDiag(QStringLiteral("subscription to ") + m_topic + QStringLiteral(" refused: ")
                    + reasonText(grantedQos));
                return;
            }
            mqttDiag(QStringLiteral("subscribed to ") + m_topic);
            emit subscribed(m_topic);
        },
        Qt::QueuedConnection);
}

// ---- The payment topic ------------------------------------------------------------------

// The topic follows the branch of the store information in force: a kiosk provisioned or
// moved to another branch while connected listens on the new branch's topic.
void MqttService::followBranch()
{
    if (!m_connected || !m_client)
        return;
    // A missing source or a negative id becomes 0, so the result can never equal kNoBranchYet and
    // the first look on a connection always goes on.
    const qint64 branchId = std::max<qint64>(m_branchId ? m_branchId() : 0, 0);
    // Store information can change without the branch changing; the subscription is then left
    // alone.
    if (branchId == m_topicBranch)
        return;
    if (!m_topic.isEmpty()) {
        const QByteArray old = m_topic.toUtf8();
        mosquitto_unsubscribe(m_client, nullptr, old.constData());
        // From here messages of the old branch no longer match m_topic, even if the broker sends
        // some before it handles the unsubscribe.
        m_topic.clear();
        m_subscribeMid = -1;
    }
    // Also recorded when it is 0, so a kiosk without a branch logs the line below once per
    // connection and not at every store change.
    m_topicBranch = branchId;
    if (branchId <= 0) {
        mqttDiag(QStringLiteral("no branch id yet; no payment topic subscribed"));
        // An unsubscribe may be waiting to be sent.
        syncNotifiers();
        return;
    }
    subscribeToBranch(branchId);
}

void MqttService::subscribeToBranch(qint64 branchId)
{
    const QString topic = topicForBranch(branchId);
    const QByteArray filter = topic.toUtf8();
    int mid = 0;
    // QoS 1 means delivery at least once, so the same payment message can arrive twice. mid
    // receives the id by which onSubscribed() recognises the broker's answer.
    const int rc = mosquitto_subscribe_v5(m_client, &mid, filter.constData(), 1, 0, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        mqttDiag(QStringLiteral("subscription to ") + topic + QStringLiteral(" failed: ")
            + errorText(rc));
        m_topicBranch = kNoBranchYet; // try again at the next change or connection
        syncNotifiers();
        return;
    }
    m_topic = topic;
    m_subscribeMid = mid;
    // Lets the write notifier send whatever part of the subscribe request is still waiting.
    syncNotifiers();
}

void MqttService::handlePaymentMessage(const QString &text)
{
    try {
        Json message = core::json::parse(text);
        if (!message.is_object())
            throw std::runtime_error("the payment message is not a JSON object");
        QString type;
        // A missing or null type leaves the text empty, which matches neither accepted type, so
        // the message is ignored rather than reported as unreadable.
        if (const auto it = message.find("event_type"); it != message.end() && !it->is_null())
            type = core::json::textForm(*it);
        const auto dataEntry = message.find("data");
        // A null data entry counts as absent: the event then holds its type alone.
        const bool hasData = dataEntry != message.end() && !dataEntry->is_null();
        if (hasData && !dataEntry->is_object())
            throw std::runtime_error("the payment message's data is not a JSON object");
        if (type != kConfirmed && type != kFailed) {
            // The type comes from outside: shown shortened, never as a whole payload.
            mqttDiag(QStringLiteral("payment message of type \"") + type.left(64)
                + QStringLiteral("\" ignored"));
            return;
        }
        // Only an event of an accepted type takes its data, and moves rather than copies it.
        Json data = hasData ? std::move(*dataEntry) : Json::object();
        // The result is flat: {"event_type": "payment-failed", "data": {"order": 5}} becomes
        // {"event_type": "payment-failed", "order": 5}.
        Json event = Json::object();
        event["event_type"] = core::json::toJson(type);
        for (auto it = data.begin(); it != data.end(); ++it)
            event[it.key()] = it.value();
        mqttDiag(QStringLiteral("payment event ") + type);
        paymentEvent().set(std::move(event));
    } catch (const std::exception &error) {
        // A malformed message costs just itself: the exception stops here, outside the event loop,
        // and the subscription goes on.
        mqttDiag(QStringLiteral("unreadable payment message dropped: ")
            + QString::fromUtf8(error.what()));
    }
}

} // namespace corvanta

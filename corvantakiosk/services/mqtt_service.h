#pragma once

#include "corvantakiosk/services/mqtt_payment_event.h"
#include "platform/registry/service_registry.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace corvanta {

// Keeps one connection to the back-office's broker and listens on the branch's payment topic
// ("kiosk/rest-<branch id>/payment", QoS 1), so that the QR payment dialog learns at once
// that an online payment was confirmed or refused. The dialog polls as well; the kiosk works
// without the push.
//
// The client runs on the application's event loop: socket notifiers drive its reads and
// writes and a timer its keep-alive; no thread is started. There is one client at a time and
// one way back after a failure: a failed or timed-out attempt is retried after a pause, a
// lost connection at once, and each attempt first disconnects and frees the previous client.
// The service lives for the process and never disconnects on its own.
class MqttService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
public:
    using Json = core::json::Json;

    // Where and as whom to connect; read afresh for every attempt.
    struct Connection
    {
        QString host;
        int port = 1883;
        QString username;
        QString password;

        // The environment file's broker settings with the installation's fall-backs.
        static Connection fromEnvironment();
    };

    struct Durations
    {
        std::chrono::milliseconds retryDelay {5000}; // after a failed or timed-out attempt
        std::chrono::milliseconds connectTimeout {30000}; // connect until the broker accepts
        std::chrono::seconds keepAlive {30};
        std::chrono::milliseconds housekeeping {500}; // keep-alive upkeep of the client
    };

    using ClientIdSource = std::function<QString()>;
    using BranchIdSource = std::function<qint64()>;
    using ConnectionSource = std::function<Connection()>;

    // `clientId` gives the device's identifier (empty: the broker assigns one). The branch
    // comes from the store information in force and the connection from the environment
    // unless a test or tool sets other sources. Whenever the store information changes, the
    // branch is read again and the payment topic follows it.
    explicit MqttService(ClientIdSource clientId, QObject *parent = nullptr);
    ~MqttService() override;

    void setConnectionSource(ConnectionSource source);
    void setBranchIdSource(BranchIdSource source);
    void setDurations(const Durations &durations);

    // One connection attempt, started without waiting for its outcome. Does nothing while an
    // attempt is in progress.
    QCoro::Task<> connect();

    bool isConnecting() const { return m_connecting; }
    bool isConnected() const { return m_connected; }
    // The payment topic subscribed on the current connection; empty when there is none.
    QString subscribedTopic() const { return m_topic; }

    static MqttPaymentEvent &paymentEvent() { return MqttPaymentEvent::instance(); }
    static QString topicForBranch(qint64 branchId);

signals:
    void connectedChanged(bool connected);
    // The broker granted the subscription to `topic`.
    void subscribed(const QString &topic);
    void attemptFailed(const QString &reason);

private:
    void startAttempt(const Connection &connection, const QString &address);
    void failAttempt(const QString &reason);
    void connectionEnded(const QString &reason);
    void dropClient();
    void syncNotifiers();
    void afterLoopCall(int rc);
    void onReadable();
    void onWritable();
    void onHousekeeping();
    void followBranch();
    void subscribeToBranch(qint64 branchId);
    void handlePaymentMessage(const QString &text);

    void onConnected(int reasonCode);
    void onDisconnected(int reasonCode);
    void onMessage(const QString &topic, const QByteArray &payload);
    void onSubscribed(int mid, int grantedQos);

    static void connectCallback(mosquitto *, void *, int, int, const mosquitto_property *);
    static void disconnectCallback(mosquitto *, void *, int, const mosquitto_property *);
    static void messageCallback(
        mosquitto *, void *, const mosquitto_message *, const mosquitto_property *);
    static void subscribeCallback(
        mosquitto *, void *, int, int, const int *, const mosquitto_property *);

    ClientIdSource m_clientId;
    BranchIdSource m_branchId;
    ConnectionSource m_connection;
    Durations m_durations;

    mosquitto *m_client = nullptr;
    // Which client a queued reaction belongs to: reactions of a dropped client are ignored.
    quint64 m_generation = 0;
    bool m_connecting = false;
    bool m_connected = false;
    int m_failedAttempts = 0; // since the last accepted connection
    QString m_topic;
    qint64 m_topicBranch = -1; // the branch the topic was chosen for; -1: not chosen yet
    int m_subscribeMid = -1;

    QPointer<QSocketNotifier> m_readNotifier;
    QPointer<QSocketNotifier> m_writeNotifier;
    QTimer m_housekeeping;
    QTimer m_connectTimeout;
    QTimer m_retry;
};

} // namespace corvanta

/*
 * Runs a mosquitto process against a configuration written into a temporary folder and publishes
 * test messages to it with the mosquitto client library. The first start() picks a port and writes
 * the configuration; later starts reuse both, which keeps clients' addresses valid across a
 * restart. A start counts as done only when a TCP probe of the port succeeds. publish() is
 * independent of the process object: it opens its own client connection to the port and drives the
 * network loop itself, so it blocks the calling thread.
 */
#include "mosquitto_broker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <unistd.h>

namespace kiosktest {

namespace {

const QString kBroker = QStringLiteral("/usr/sbin/mosquitto");
const QString kPasswd = QStringLiteral("/usr/bin/mosquitto_passwd");

// Binding to port 0 lets the system choose an unused port. The server closes when it goes out of
// scope, which leaves the port for the broker to bind. Returns 0 when nothing could be bound.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool portAccepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Each probe waits at most 200 ms, so the loop in start() gets to check its deadline between
    // attempts.
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

// The state of one blocking publish run, shared with the library's callbacks.
struct PublishRun
{
    // -1 means that no answer to the connect has arrived yet. The broker's reason codes are 0 or
    // higher, so any callback ends the wait in publish().
    int connectResult = -1;
    int acknowledged = 0;
};

} // namespace

MosquittoBroker::MosquittoBroker(std::optional<Credentials> credentials)
    : m_credentials(std::move(credentials))
{
    mosquitto_lib_init();
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::writeConfig(QString *error)
{
    QByteArray config;
    config += "listener " + QByteArray::number(m_port) + " 127.0.0.1\n";
    config += "persistence false\n";
    // As root the broker would drop to its own user and could no longer read files in this
    // private temporary folder.
    if (::geteuid() == 0)
        config += "user root\n";
    if (m_credentials) {
        const QString passwordFile = m_dir.filePath(QStringLiteral("passwords"));
        // -b takes the password from the command line instead of prompting for it, and -c creates
        // the password file. execute() blocks until the tool ends and returns a negative value
        // when it could not start or crashed, so one test for nonzero covers every failure.
        const int rc = QProcess::execute(kPasswd,
            {QStringLiteral("-b"), QStringLiteral("-c"), passwordFile, m_credentials->username,
                m_credentials->password});
        if (rc != 0) {
            if (error)
                *error = QStringLiteral("mosquitto_passwd failed with ") + QString::number(rc);
            return false;
        }
        config += "allow_anonymous false\n";
        config += "password_file " + QFile::encodeName(passwordFile) + "\n";
    } else {
        config += "allow_anonymous true\n";
    }
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    // A short write counts as a failure too. On success the file is flushed and closed as `file`
    // goes out of scope, before start() launches the broker that reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        if (error)
            *error = QStringLiteral("cannot write the broker configuration");
        return false;
    }
    return true;
}

bool MosquittoBroker::start(QString *error)
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Zero only before the first start. Keeping the port afterwards is what lets a stopped broker
    // return at the same address with the same configuration.
    if (m_port == 0) {
        m_port = freeLoopbackPort();
        if (!writeConfig(error))
            return false;
    }
    m_process = std::make_unique<QProcess>();
    // Puts the broker's error output into the same stream as its standard output, so the readAll()
    // below can report whatever it printed.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(
        kBroker, {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process->waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("the broker did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // A started process is not yet a listening one, so the port is probed until it answers, with
    // 20 ms between attempts. The deadline is looked at only between attempts, so the last one may
    // run slightly past five seconds.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            if (error)
                *error = QStringLiteral("the broker exited: ")
                    + QString::fromLocal8Bit(m_process->readAll());
            m_process.reset();
            return false;
        }
        if (portAccepts(m_port))
            return true;
        QThread::msleep(20);
    }
    if (error)
        *error = QStringLiteral("the broker's port did not open in time");
    stop();
    return false;
}

void MosquittoBroker::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waiting for the process to end matters for a restart: the old broker must have let go of
        // the port before a new one binds it. Without a process, stop() does nothing, so it may be
        // called repeatedly.
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool MosquittoBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool MosquittoBroker::publish(const QString &topic, const QByteArrayList &payloads,
    const std::optional<Credentials> &as) const
{
    PublishRun run;
    // With no client id given, the library makes one up, which requires the clean session asked
    // for here. The address of `run` is handed to every callback as `data`; it outlives the
    // client, which is destroyed before this function returns.
    mosquitto *client = mosquitto_new(nullptr, true, &run);
    if (!client)
        return false;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // The library takes plain C function pointers, so the lambdas cannot capture and reach their
    // state through `data`. They run inside mosquitto_loop() on this thread, hence the counters
    // need no locking.
    mosquitto_connect_v5_callback_set(
        client, [](mosquitto *, void *data, int rc, int, const mosquitto_property *) {
            static_cast<PublishRun *>(data)->connectResult = rc;
        });
    mosquitto_publish_v5_callback_set(
        client, [](mosquitto *, void *data, int, int, const mosquitto_property *) {
            ++static_cast<PublishRun *>(data)->acknowledged;
        });
    // Credentials passed by the caller take precedence over the broker's own, so a test can
    // connect as a different user. With neither, the client connects anonymously.
    const auto credentials = as ? as : m_credentials;
    if (credentials) {
        mosquitto_username_pw_set(client, credentials->username.toUtf8().constData(),
            credentials->password.toUtf8().constData());
    }
    bool ok = mosquitto_connect(client, "127.0.0.1", m_port, 30) == MOSQ_ERR_SUCCESS;
    // One five-second budget covers both the connect handshake and the acknowledgements.
    QDeadlineTimer deadline(5000);
    // mosquitto_connect() succeeding does not yet mean the broker accepted the client; that answer
    // arrives through the callback while the loop runs, each turn waiting up to 50 ms.
    while (ok && run.connectResult < 0 && !deadline.hasExpired())
        ok = mosquitto_loop(client, 50, 1) == MOSQ_ERR_SUCCESS;
    ok = ok && run.connectResult == MQTT_RC_SUCCESS;
    const QByteArray filter = topic.toUtf8();
    for (const QByteArray &payload : payloads) {
        if (!ok)
            break;
        ok = mosquitto_publish_v5(client, nullptr, filter.constData(), int(payload.size()),
                 payload.constData(), 1, false, nullptr)
            == MOSQ_ERR_SUCCESS;
    }
    // At QoS 1 the publish callback fires when the broker's acknowledgement arrives, not when the
    // message is sent. Three payloads therefore keep the loop going until the count is 3. An empty
    // list skips it, and the result then says only whether the connection was accepted.
    while (ok && run.acknowledged < payloads.size() && !deadline.hasExpired())
        ok = mosquitto_loop(client, 50, 1) == MOSQ_ERR_SUCCESS;
    ok = ok && run.acknowledged == payloads.size();
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    return ok;
}

} // namespace kiosktest

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kiosktest {

// A real MQTT broker for tests, on a free loopback port: anonymous, or with one user in a
// password file. Stopped (killed) when the fixture goes; start() after stop() brings it back
// on the same port, as a restarted broker would be.
class MosquittoBroker
{
public:
    struct Credentials
    {
        QString username;
        QString password;
    };

    explicit MosquittoBroker(std::optional<Credentials> credentials = std::nullopt);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Starts the broker and waits until its port accepts connections. False with `error`
    // filled when it does not come up within a few seconds.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }

    // Publishes the payloads in order on one connection at QoS 1 and returns once the broker
    // has acknowledged each of them. False when the broker cannot be reached or refuses.
    bool publish(const QString &topic, const QByteArrayList &payloads,
        const std::optional<Credentials> &as = std::nullopt) const;

private:
    bool writeConfig(QString *error);

    std::optional<Credentials> m_credentials;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

} // namespace kiosktest

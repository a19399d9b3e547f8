#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace platform {

// How often the connectivity plugin looks at the system; tests make it quick.
struct ConnectivityPluginDurations
{
    std::chrono::milliseconds poll {5000};
};

// Native side of the "connectivity" channel. "check" answers the kinds of connection that are
// up; a change found by the periodic look (or announced by the system's network information)
// is reported to the application over "connectivity/changes".
class ConnectivityPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "connectivity";
    static constexpr const char *kChangesChannel = "connectivity/changes";

    using Durations = ConnectivityPluginDurations;
    using Probe = std::function<QStringList()>;

    explicit ConnectivityPlugin(Messenger &messenger, Durations durations = {});
    ~ConnectivityPlugin() override;

    // Tests replace the look at the system with their own answer.
    void setProbe(Probe probe);
    void setPollInterval(std::chrono::milliseconds interval);

    // The kinds of connection up now, "none" alone when there is none.
    QStringList current();
    // Looks again and reports a change.
    void refresh();

    // The system's answer: the network information backend when one loads, else the
    // network interfaces (an up, running interface that is not the loopback counts).
    static QStringList probeSystem();
    static QStringList probeInterfaces();

private:
    QCoro::Task<QVariant> handle(MethodCall call);
    QCoro::Task<void> report(QStringList kinds);

    Messenger &m_messenger;
    Probe m_probe;
    QTimer m_poll;
    QStringList m_last;
};

} // namespace platform

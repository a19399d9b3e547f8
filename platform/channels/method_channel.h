#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace platform {

struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The native side answered with an error.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message, QVariant details = {});
    QString code;
    QString message;
    QVariant details;
};

// No native handler answers the channel, or the handler does not know the method:
// "No implementation found for method <m> on channel <c>".
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &method, const QString &channel);
};

// A handler throws this for a method it does not implement.
class MethodNotImplemented : public std::exception
{
};

using MethodHandler = std::function<QCoro::Task<QVariant>(MethodCall call)>;

// The copy of a value as it crosses a channel: null, booleans, integers, doubles, texts,
// byte arrays, lists and maps of these. Anything else throws std::invalid_argument, as the
// channel's encoding has no form for it.
QVariant channelCopy(const QVariant &value);

// Routes named channels between the application and the native plugins. Values are
// copied across (QVariant values are implicitly shared and never written through), so
// neither side keeps a reference into the other's memory.
class Messenger
{
public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger &) = delete;
    Messenger &operator=(const Messenger &) = delete;

    // The messenger of the running engine, or a process-wide one when no engine runs.
    static Messenger &current();
    static void setCurrent(Messenger *messenger);

    void setHandler(const QString &channel, MethodHandler handler); // empty handler removes
    bool hasHandler(const QString &channel) const;
    // Delivered on a later turn of the event loop, as a message between the two sides is:
    // a handler registered right after the call was made still answers it.
    QCoro::Task<QVariant> send(QString channel, MethodCall call);

private:
    static bool isAlive(const Messenger *messenger);

    QHash<QString, MethodHandler> m_handlers;
};

class MethodChannel
{
public:
    explicit MethodChannel(QString name, Messenger *messenger = nullptr);

    QString name() const { return m_name; }
    // Throws MissingPluginException or PlatformException.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;
    void setMethodCallHandler(MethodHandler handler);

private:
    QString m_name;
    Messenger *m_messenger;
};

} // namespace platform

/*
 * Carries method calls from named channels to registered handlers, copying values on the way in
 * and out. A channel keeps only its name and an optional messenger; the messenger holds the
 * handlers and, one event-loop turn after a call, looks one up, awaits it and turns its failures
 * into channel exceptions. Live messengers are listed in a shared set, so a call that resumes
 * after its messenger is gone can fail without touching its members.
 */
#include "platform/channels/method_channel.h"

#include "platform/engine/engine.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <set>

namespace platform {

PlatformException::PlatformException(QString code_, QString message_, QVariant details_)
    : std::runtime_error(
        QStringLiteral("PlatformException(%1, %2)").arg(code_, message_).toStdString())
    , code(std::move(code_))
    , message(std::move(message_))
    , details(std::move(details_))
{ }

MissingPluginException::MissingPluginException(const QString &method, const QString &channel)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString())
{ }

QVariant channelCopy(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return value.toInt();
    // These types can exceed an int: the unsigned value 3000000000 does not fit one, so the group
    // widens to 64 bits.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // 9223372036854775807 passes; one more would turn negative in the cast below, so it throws
        // instead.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            throw std::invalid_argument("An unsigned integer too large for a method channel");
        return qlonglong(v);
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        // Building from pointer and length allocates new characters; copying the QString would
        // only share its buffer.
        return QString(value.toString().constData(), value.toString().size());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QByteArray(bytes.constData(), bytes.size());
    }
    // A string list arrives as a plain variant list. Items are copied recursively, so one
    // unsupported item at any depth throws for the whole value.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        list.reserve(source.size());
        for (const QVariant &item : source)
            list.append(channelCopy(item));
        return list;
    }
    // A hash arrives as a map, so its entries come out sorted by key.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            map.insert(QString(it.key().constData(), it.key().size()), channelCopy(it.value()));
        return map;
    }
    default:
        throw std::invalid_argument(
            std::string("A value of type ") + value.typeName() + " cannot cross a method channel");
    }
}

namespace {
// The set is built inside the first Messenger constructor and so is destroyed after a static
// messenger, whose destructor still has to erase itself here.
std::set<const Messenger *> &liveMessengers()
{
    static std::set<const Messenger *> live;
    return live;
}
// Not owned; the installed messenger clears it in its own destructor.
Messenger *currentOverride = nullptr;
} // namespace

Messenger::Messenger()
{
    liveMessengers().insert(this);
}

Messenger::~Messenger()
{
    liveMessengers().erase(this);
    if (currentOverride == this)
        currentOverride = nullptr;
}

// Compares the address only, so the pointer may belong to a messenger already destroyed.
bool Messenger::isAlive(const Messenger *messenger)
{
    return liveMessengers().count(messenger) > 0;
}

Messenger &Messenger::current()
{
    if (currentOverride)
        return *currentOverride;
    if (Engine *engine = Engine::current())
        return engine->messenger();
    static Messenger processWide;
    return processWide;
}

void Messenger::setCurrent(Messenger *messenger)
{
    currentOverride = messenger;
}

void Messenger::setHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool Messenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<QVariant> Messenger::send(QString channel, MethodCall call)
{
    // Copy before the first suspension: the caller may change its values meanwhile.
    MethodCall copied {call.method, channelCopy(call.arguments)};

    // The zero timer fires from the event loop, so the call goes no further until this thread's
    // loop runs.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;

    // The messenger may have been destroyed during the wait, so this check must come before
    // m_handlers is read.
    if (!isAlive(this))
        throw MissingPluginException(copied.method, channel);
    // The copy lives in the coroutine frame and keeps the handler's captures alive while its task
    // is suspended, even if the channel's handler is replaced meanwhile.
    const MethodHandler handler = m_handlers.value(channel);
    if (!handler)
        throw MissingPluginException(copied.method, channel);

    QVariant result;
    // The specific exceptions are caught ahead of std::exception, their base, which would
    // otherwise flatten them into a generic error.
    try {
        auto answer = handler(copied);
        result = co_await answer;
    } catch (const MethodNotImplemented &) {
        throw MissingPluginException(copied.method, channel);
    } catch (const PlatformException &) {
        throw;
    } catch (const MissingPluginException &) {
        throw;
    } catch (const std::exception &error) {
        // A failing native handler reaches the caller as the side's error, never as a crash.
        throw PlatformException(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
    co_return channelCopy(result);
}

MethodChannel::MethodChannel(QString name, Messenger *messenger)
    : m_name(std::move(name))
    , m_messenger(messenger)
{ }

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // The messenger is found at call time, so a channel made before the engine still works.
    Messenger &messenger = m_messenger ? *m_messenger : Messenger::current();
    MethodCall call {std::move(method), std::move(arguments)};
    auto sending = messenger.send(m_name, std::move(call));
    co_return co_await sending;
}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    // Resolved once, here: a later change of the current messenger leaves the handler registered
    // where it was.
    Messenger &messenger = m_messenger ? *m_messenger : Messenger::current();
    messenger.setHandler(m_name, std::move(handler));
}

} // namespace platform

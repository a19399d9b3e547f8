/*
 * Checks the round trip of a method call: a MethodChannel hands the call to a Messenger, which
 * finds a handler by channel name, runs its coroutine and brings the value or the exception back
 * to the caller's task. A test makes its own Messenger, so handlers set in one do not reach the
 * next. Delivery needs a running event loop, so a task makes progress only while the test waits on
 * it. The failure tests sort what a handler can throw into a missing plugin or a platform error.
 */
#include "platform/channels/method_channel.h"
#include "support/task_wait.h"

#include <QCoro/QCoroTask>
#include <QTest>

using platform::channelCopy;
using platform::Messenger;
using platform::MethodCall;
using platform::MethodChannel;
using platform::MethodNotImplemented;
using platform::MissingPluginException;
using platform::PlatformException;

namespace {

// Gives the text of the missing plugin error, or an empty string when the call was answered. An
// exception of another type is not caught here and goes on to the test.
QString missingMessage(Messenger &messenger, const QString &channel, const QString &method)
{
    try {
        kiosktest::waitFor(MethodChannel(channel, &messenger).invokeMethod(method));
    } catch (const MissingPluginException &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class TestMethodChannel : public QObject
{
    Q_OBJECT

private slots:
    void callWithoutHandlerIsAMissingPlugin()
    {
        Messenger messenger;
        QCOMPARE(missingMessage(messenger, "window_manager", "show"),
            QString("No implementation found for method show on channel window_manager"));
    }

    void unknownMethodIsAMissingPlugin()
    {
        Messenger messenger;
        // A handler is present this time, but it refuses the method; the caller must see the same
        // error as with no handler at all.
        messenger.setHandler("updater", [](MethodCall) -> QCoro::Task<QVariant> {
            throw MethodNotImplemented();
            // Never reached, yet needed: a co_return makes the lambda a coroutine, so the throw is
            // stored in the task. Without it the exception would leave the call of the lambda
            // itself.
            co_return QVariant();
        });
        QCOMPARE(missingMessage(messenger, "updater", "checkForUpdates"),
            QString("No implementation found for method checkForUpdates on channel updater"));
    }

    void removedHandlerNoLongerAnswers()
    {
        Messenger messenger;
        messenger.setHandler("x", [](MethodCall) -> QCoro::Task<QVariant> { co_return 1; });
        QVERIFY(messenger.hasHandler("x"));
        // An empty handler takes the registration away instead of storing something that cannot be
        // called.
        messenger.setHandler("x", {});
        QVERIFY(!messenger.hasHandler("x"));
        QVERIFY(!missingMessage(messenger, "x", "m").isEmpty());
    }

    void answerAndArgumentsArrive()
    {
        Messenger messenger;
        MethodCall seen;
        messenger.setHandler("echo", [&seen](MethodCall call) -> QCoro::Task<QVariant> {
            seen = call;
            // The arguments go back inside a map, so the final comparison covers both directions
            // with an int, a string, a double and a bool.
            co_return QVariantMap {{"got", call.arguments}};
        });
        const QVariant reply
            = kiosktest::waitFor(MethodChannel("echo", &messenger)
                                     .invokeMethod("say", QVariantList {1, "two", 3.5, true}));
        QCOMPARE(seen.method, QString("say"));
        QCOMPARE(reply.toMap().value("got"), QVariant(QVariantList {1, "two", 3.5, true}));
    }

    void platformErrorPassesThrough()
    {
        Messenger messenger;
        messenger.setHandler("printer", [](MethodCall) -> QCoro::Task<QVariant> {
            throw PlatformException("offline", "Printer is offline", QVariantMap {{"port", 9100}});
            co_return QVariant();
        });
        try {
            kiosktest::waitFor(MethodChannel("printer", &messenger).invokeMethod("print"));
            // Reached only if the wait returns normally, so a swallowed exception cannot pass as
            // success.
            QFAIL("no error");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QString("offline"));
            QCOMPARE(error.message, QString("Printer is offline"));
            QCOMPARE(error.details.toMap().value("port"), QVariant(9100));
        }
    }

    void otherHandlerFailureBecomesAPlatformError()
    {
        Messenger messenger;
        messenger.setHandler("c", [](MethodCall) -> QCoro::Task<QVariant> {
            // An ordinary exception is turned into a PlatformException whose message is the what()
            // text; the caller needs just one catch for both.
            throw std::runtime_error("disk full");
            co_return QVariant();
        });
        try {
            kiosktest::waitFor(MethodChannel("c", &messenger).invokeMethod("m"));
            QFAIL("no error");
        } catch (const PlatformException &error) {
            QCOMPARE(error.message, QString("disk full"));
        }
    }

    void valuesAreCopiedBothWays()
    {
        Messenger messenger;
        QVariantMap kept; // what the native side holds on to
        messenger.setHandler("store", [&kept](MethodCall call) -> QCoro::Task<QVariant> {
            kept = call.arguments.toMap();
            co_return kept;
        });
        // The length 2 is given because the data starts with a zero byte; read as a C string it
        // would end there and be empty.
        QVariantMap sent {{"list", QVariantList {1, 2}}, {"bytes", QByteArray("\x00\x01", 2)}};
        // The temporary channel is gone at the end of this statement while the call is still
        // pending, so the task must not depend on the channel object.
        auto task = MethodChannel("store", &messenger).invokeMethod("put", sent);
        sent["list"] = QVariantList {9}; // changed after sending: the call carries the old value
        QVariantMap reply = kiosktest::waitFor(std::move(task)).toMap();
        QCOMPARE(kept.value("list"), QVariant(QVariantList {1, 2}));
        // Changes only the caller's copy; the handler's kept map must still hold 1 and 2.
        reply["list"] = QVariantList {};
        QCOMPARE(kept.value("list"), QVariant(QVariantList {1, 2}));
        QCOMPARE(kept.value("bytes").toByteArray(), QByteArray("\x00\x01", 2));
    }

    void handlerRegisteredAfterTheCallStillAnswers()
    {
        // Messages are delivered on a later turn of the loop, as between two real sides.
        Messenger messenger;
        auto task = MethodChannel("late", &messenger).invokeMethod("m");
        // Set after the call but before the loop turns. The handler is therefore looked up on
        // delivery, not when invokeMethod is called.
        messenger.setHandler("late", [](MethodCall) -> QCoro::Task<QVariant> { co_return 42; });
        QCOMPARE(kiosktest::waitFor(std::move(task)).toInt(), 42);
    }

    void copyRefusesValuesWithoutAnEncoding()
    {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, channelCopy(QVariant::fromValue(QPoint(1, 2))));
        // The refused value sits inside a list, so the check has to go into the elements and not
        // stop at the container.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            channelCopy(QVariantList {QVariant::fromValue<QObject *>(this)}));
        // A string list comes out as a general list of values, and an invalid value is accepted
        // and stays invalid.
        QCOMPARE(channelCopy(QStringList {"a", "b"}), QVariant(QVariantList {"a", "b"}));
        QVERIFY(!channelCopy(QVariant()).isValid());
    }

    void channelWithoutMessengerUsesTheCurrentOne()
    {
        Messenger messenger;
        Messenger::setCurrent(&messenger);
        MethodChannel("cur").setMethodCallHandler(
            [](MethodCall) -> QCoro::Task<QVariant> { co_return "ok"; });
        QCOMPARE(
            kiosktest::waitFor(MethodChannel("cur").invokeMethod("m")).toString(), QString("ok"));
        // The messenger is a local, so the pointer to it is withdrawn before it goes out of scope.
        // current() still returns a reference afterwards, to a messenger that does not know "cur".
        Messenger::setCurrent(nullptr);
        QVERIFY(!Messenger::current().hasHandler("cur"));
    }
};

// A core application is enough: the tests need an event loop but no window.
QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"

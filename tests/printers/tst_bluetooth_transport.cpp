// The Bluetooth printer transport over its channel: without a native side (as shipped) and
// with a recording handler standing in for one.

#include "platform/channels/method_channel.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/bluetooth_printer_adapter.h"

#include <QElapsedTimer>
#include <QTest>

using namespace thermal_printing;
using namespace std::chrono_literals;

// Runs BluetoothPrinterAdapter on an in-process Messenger and checks both the results it returns
// and the channel calls it makes. Each test starts from init(), which leaves the channel without a
// handler; a test that needs a native side calls answerOnChannel() and fills m_answers. From then
// on each adapter call is appended to m_calls and answered by its method name, so methods() gives
// the conversation in order. The adapter's coroutines are driven to their end by
// kiosktest::waitFor.
class BluetoothTransportTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the adapter, which is given its address, so it is destroyed after it. It
    // lives across tests, so a handler set by one test stays until init() removes it.
    platform::Messenger m_messenger;
    std::unique_ptr<BluetoothPrinterAdapter> m_adapter;
    QList<platform::MethodCall> m_calls;
    QHash<QString, QVariant> m_answers; // method -> answer; absent methods answer nothing

    // An absent address gives the id "none". A null QString still counts as a value, so
    // printer(mode, QString()) yields an empty id and an address that is set but empty.
    static ThermalPrinter printer(std::optional<BluetoothMode> mode, std::optional<QString> address)
    {
        ThermalPrinter p;
        // Has to be read before the address is moved from, two lines down.
        p.id = address.value_or(QStringLiteral("none"));
        p.deviceName = QStringLiteral("Pocket printer");
        p.address = std::move(address);
        p.bluetoothMode = mode;
        p.connectionType = PrinterConnectionType::bluetooth;
        return p;
    }

    // The handler looks into m_answers when a call arrives, so a test can add or change answers
    // after this. A method without an entry gets an invalid QVariant, which the adapter takes as a
    // refusal.
    void answerOnChannel()
    {
        m_messenger.setHandler(QString::fromLatin1(SecureBluetoothService::kChannel),
            [this](platform::MethodCall call) -> QCoro::Task<QVariant> {
                // Recorded before the answer is looked up, so refused calls show up in methods()
                // as well.
                m_calls.append(call);
                co_return m_answers.value(call.method);
            });
    }

    QStringList methods() const
    {
        QStringList names;
        for (const auto &call : m_calls)
            names.append(call.method);
        return names;
    }

private slots:
    void init()
    {
        m_calls.clear();
        m_answers.clear();
        m_messenger.setHandler(QString::fromLatin1(SecureBluetoothService::kChannel), {});
        // Short waits keep the tests quick but stay long enough to measure: 60 + 30 = 90 ms is the
        // lower bound used when Bluetooth has to be switched on.
        m_adapter = std::make_unique<BluetoothPrinterAdapter>(&m_messenger,
            BluetoothPrinterDurations {
                .settleAfterEnable = 60ms, .settleAfterClassicConnect = 30ms});
    }

    void withoutNativeSideBluetoothCountsAsOff()
    {
        const ThermalPrinter classic = printer(std::nullopt, QStringLiteral("00:11:22:33:44:55"));
        QVERIFY(!kiosktest::waitFor(m_adapter->ensureBluetoothEnabled()));
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(kiosktest::waitFor(m_adapter->connect(classic)).message,
            QStringLiteral("Bluetooth is turned off. Please enable Bluetooth and try again."));
        // A print connects first and passes on the reason of a failed connect behind the prefix
        // "Failed to connect: ".
        QCOMPARE(kiosktest::waitFor(m_adapter->print(classic, "job")).message,
            QStringLiteral(
                "Failed to connect: Bluetooth is turned off. Please enable Bluetooth and "
                "try again."));
        // The bound lies below the 60 ms of settleAfterEnable, so even one settling wait would
        // break it.
        QVERIFY(elapsed.elapsed() < 50); // no settling wait when nothing was switched on
        // The printer was never connected, yet disconnecting still succeeds.
        const PrintResult gone = kiosktest::waitFor(m_adapter->disconnect(classic));
        QVERIFY(gone.success);
        QCOMPARE(gone.message, QStringLiteral("Disconnected from Pocket printer"));
    }

    void missingAddressFailsBeforeAnythingIsSent()
    {
        // With a handler in place, an empty m_calls proves that not even isBluetoothEnabled was
        // asked.
        answerOnChannel();
        QCOMPARE(kiosktest::waitFor(m_adapter->print(printer(BluetoothMode::ble, QString()), "x"))
                     .message,
            QStringLiteral("Failed to connect: Printer address is null or empty"));
        QVERIFY(m_calls.isEmpty());
    }

    // The expected list serves twice, as the methods to answer and as the conversation to compare,
    // so its order matters: the write stands third and the disconnect last.
    void writesEachModeWithItsPieceSizes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("classic") << int(BluetoothMode::classic)
                                 << QStringList {"isBluetoothEnabled", "connectClassic",
                                        "writeClassic", "disconnectClassic"}
                                 << 512 << 10;
        QTest::newRow("ble") << int(BluetoothMode::ble)
                             << QStringList {"isBluetoothEnabled", "connectBle", "writeBle",
                                    "disconnectBle"}
                             << 20 << 20;
    }

    void writesEachModeWithItsPieceSizes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        QFETCH(int, chunkSize);
        QFETCH(int, delayMs);
        answerOnChannel();
        for (const QString &method : expected)
            m_answers.insert(method, true);
        // QHash::insert replaces the true that the loop has just stored for this method.
        m_answers.insert(expected.last(), false); // a refused disconnect still forgets
        const ThermalPrinter p
            = printer(static_cast<BluetoothMode>(mode), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        const PrintResult result = kiosktest::waitFor(m_adapter->print(p, "\x1b@job"));
        QCOMPARE(result.message, QStringLiteral("Print completed"));
        QCOMPARE(methods(), expected);
        // Index 2 is valid because the comparison above leaves the test when the call list
        // differs.
        const QVariantMap write = m_calls[2].arguments.toMap();
        QCOMPARE(write.value("data").toByteArray(), QByteArray("\x1b@job"));
        QCOMPARE(write.value("chunkSize").toInt(), chunkSize);
        QCOMPARE(write.value("delayMs").toInt(), delayMs);
        // The two writes carry different extras: the classic one a pause after writing, the BLE
        // one the address of the device.
        if (mode == int(BluetoothMode::classic))
            QCOMPARE(write.value("postWriteDelayMs").toInt(), 200);
        else
            QCOMPARE(write.value("address").toString(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        QVERIFY(!m_adapter->holds(p.id));
    }

    // Covers the longest way to a connection: ask, switch on, settle, connect, settle again.
    void switchesBluetoothOnAndWaitsForItToSettle()
    {
        answerOnChannel();
        // isBluetoothEnabled is left unanswered, which counts as off and sends the adapter on to
        // enableBluetooth.
        m_answers.insert("enableBluetooth", true);
        m_answers.insert("connectClassic", true);
        const ThermalPrinter p = printer(BluetoothMode::classic, QStringLiteral("AA"));
        QElapsedTimer elapsed;
        elapsed.start();
        const PrintResult result = kiosktest::waitFor(m_adapter->connect(p));
        QCOMPARE(result.message, QStringLiteral("Connected to Pocket printer"));
        QVERIFY(elapsed.elapsed() >= 90); // 60 ms settling, then 30 ms on the classic link
        QCOMPARE(
            methods(), (QStringList {"isBluetoothEnabled", "enableBluetooth", "connectClassic"}));
        // A connect outside a job keeps the printer held, whereas print() ends by letting it go.
        QVERIFY(m_adapter->holds(p.id));
    }

    void refusedLinkAndFailedWrite()
    {
        answerOnChannel();
        m_answers.insert("isBluetoothEnabled", true);
        const ThermalPrinter p = printer(BluetoothMode::ble, QStringLiteral("AA"));
        // connectBle has no answer yet, so the link is refused and nothing is written.
        QCOMPARE(kiosktest::waitFor(m_adapter->print(p, "x")).message,
            QStringLiteral("Failed to connect: Connection failed"));
        // Now the link comes up and the unanswered writeBle is what fails; the printer must be
        // released all the same.
        m_answers.insert("connectBle", true);
        QCOMPARE(
            kiosktest::waitFor(m_adapter->print(p, "x")).message, QStringLiteral("Print failed"));
        QVERIFY(!m_adapter->holds(p.id));
    }

    void nativeErrorsCountAsFalse()
    {
        m_messenger.setHandler(QString::fromLatin1(SecureBluetoothService::kChannel),
            [](platform::MethodCall) -> QCoro::Task<QVariant> {
                throw platform::PlatformException(
                    QStringLiteral("io"), QStringLiteral("radio fault"));
                // Never reached, but a co_return is what makes the lambda a coroutine. Without it
                // the exception would leave the call itself instead of surfacing where the task is
                // awaited.
                co_return QVariant();
            });
        // Asks the service directly, since the adapter's messages would not show whether false
        // came from an answer or from a caught exception.
        SecureBluetoothService service(&m_messenger);
        QVERIFY(!kiosktest::waitFor(service.isBluetoothEnabled()));
        QVERIFY(!kiosktest::waitFor(service.connectBle(QStringLiteral("AA"))));
    }

    void discoveryFindsNothingHere()
    {
        platform::PosPrinterPlugin plugin(
            m_messenger, std::make_shared<kiosktest::UsbPrinterStub>());
        PrinterDiscoveryStream *stream = m_adapter->discover(true);
        // The argument differs from the first call, but the stream must be the same one.
        QCOMPARE(m_adapter->discover(false), stream);
        // Runs the event loop for a moment so that discovery is under way before it is stopped.
        QTest::qWait(20);
        kiosktest::waitFor(m_adapter->stopDiscovery());
    }
};

// Starts a QCoreApplication without a GUI, enough for the timers and waits above. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(BluetoothTransportTest)
#include "tst_bluetooth_transport.moc"

/*
 * Drives the PIN dialog with clicks on its keypad and checks the result on both sides: the
 * controller's slots and message, and the dots, text and route on screen. The fallback PIN is set
 * once for the whole run, and every test begins on /home with a store record that holds no admin
 * PIN, so the fallback applies until a test sets its own. A test then opens the dialog, presses
 * keys, confirms, and compares. Reads from the dialog's items need the dialog open, so after it
 * closes the tests ask the controller instead.
 */
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/services/app_logger.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using corvanta::PinEntryController;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The controller keeps four slots at all times, so a cleared entry is four empty strings and not
// an empty list.
const QStringList kEmpty {QString(), QString(), QString(), QString()};
const QString kFallbackPin = QStringLiteral("1357");
const QString kWrongMessage = QStringLiteral("Incorrect PIN. Please try again.");
const QString kShortMessage = QStringLiteral("Please enter all 4 digits.");

} // namespace

class TestPinEntry : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // One fixture serves all tests: init() starts it and cleanup() stops it, so nothing on screen
    // carries over.
    ScreenFixture m_fx;

    // Replaces the whole cached store record. The parameter is JSON and not a string so that a
    // test can store the PIN as text or as a number.
    void setAdminPin(const Json &pin)
    {
        Json record = {{"outletType", "restaurant"}, {"kioskSettings", Json::object()}};
        // A null PIN leaves the key out altogether, while an empty string is still written. The
        // two are separate cases for the controller.
        if (!pin.is_null())
            record["kioskSettings"]["admin_pin"] = pin;
        StoreInfoManager::setCachedStoreInfo(record);
    }

    void openDialog()
    {
        m_fx.pins->openDialog();
        // The item must exist before its visibility is read, or the next line would call through a
        // null pointer.
        QTRY_VERIFY(m_fx.item(QStringLiteral("PinEntryDialog")));
        QTRY_VERIFY(m_fx.item(QStringLiteral("PinEntryDialog"))->isVisible());
    }

    // Presses the keys of the dialog's keypad, one by one, with real clicks.
    void press(const QString &keys)
    {
        for (const QChar key : keys) {
            // '<' stands for backspace and any other character names its own key: "4" clicks
            // key_4.
            const QString name = key == QLatin1Char('<') ? QStringLiteral("key_backspace")
                                                         : QStringLiteral("key_") + key;
            QQuickItem *button = m_fx.item(name);
            QVERIFY2(button, qPrintable(name));
            m_fx.click(button);
        }
    }

    void confirm() { m_fx.click(m_fx.item(QStringLiteral("pinConfirm"))); }

    // Counts the visible dots, so it tells what the user sees and not what the controller holds.
    int filledBoxes() const
    {
        int filled = 0;
        for (QQuickItem *dot : m_fx.items(QStringLiteral("pinDot")))
            filled += dot->isVisible() ? 1 : 0;
        return filled;
    }

    // Works only while the dialog is open, because the text is read from its item.
    QString message() const
    {
        return m_fx.item(QStringLiteral("pinMessage"))->property("text").toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // Changes one field in a copy of the current settings and stores the copy, so the other
        // settings keep their values.
        auto settings = InstallationSettings::current();
        settings.staffFallbackPin = kFallbackPin;
        InstallationSettings::setCurrent(settings);
    }

    void init()
    {
        m_fx.start();
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/home"));
        // Drops an admin PIN that an earlier test may have cached.
        setAdminPin(nullptr);
    }

    void cleanup() { m_fx.stop(); }

    void pinEntryStartsEmpty()
    {
        PinEntryController pin(nullptr);
        QCOMPARE(pin.pin(), (QStringList {QString(), QString(), QString(), QString()}));
        QCOMPARE(pin.errorText(), QString());
    }

    // The stored PIN may be text or a number, and 2468 must match the typed "2468" either way. A
    // missing PIN and an empty one both lead to the fallback.
    void theRightPinOpensTheSettingsOverTheAttractScreen_data()
    {
        QTest::addColumn<Json>("adminPin");
        QTest::addColumn<QString>("entered");
        QTest::newRow("admin pin as text") << Json("2468") << QStringLiteral("2468");
        QTest::newRow("admin pin as a number") << Json(2468) << QStringLiteral("2468");
        QTest::newRow("no admin pin: fallback") << Json(nullptr) << kFallbackPin;
        // Not null, so setAdminPin() writes the key with an empty value; the row above has no key
        // at all.
        QTest::newRow("empty admin pin: fallback") << Json("") << kFallbackPin;
    }

    void theRightPinOpensTheSettingsOverTheAttractScreen()
    {
        QFETCH(Json, adminPin);
        QFETCH(QString, entered);
        setAdminPin(adminPin);
        openDialog();
        press(entered);
        QCOMPARE(filledBoxes(), 4);
        confirm();
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/settings"));
        // Two entries mean the settings lie on top of /home and have not replaced it.
        QCOMPARE(platform::Navigator::instance().depth(), 2);
        QTRY_VERIFY(!m_fx.pins->dialogOpen());
        QCOMPARE(platform::Notices::instance().openDialogs(), 0);
        // The accepted digits must not stay in the controller once the dialog is gone.
        QCOMPARE(m_fx.pins->digits(), kEmpty);
        QVERIFY(m_fx.pins->errorText().isEmpty());
    }

    // The fallback counts only while no admin PIN is set: with 2468 stored, 1357 is as wrong as
    // any other PIN.
    void theFallbackPinDoesNotOpenWhileAnAdminPinIsSet()
    {
        setAdminPin("2468");
        openDialog();
        press(kFallbackPin);
        confirm();
        // Compared without waiting, so the slots must already be empty when the click on confirm
        // returns.
        QCOMPARE(m_fx.pins->digits(), kEmpty);
        QCOMPARE(message(), kWrongMessage);
        QCOMPARE(filledBoxes(), 0);
        QCOMPARE(m_fx.route(), QStringLiteral("/home"));
        QVERIFY(m_fx.pins->dialogOpen());
        // The message stays until the next key press.
        press(QStringLiteral("9"));
        QCOMPARE(message(), QString());
        QCOMPARE(filledBoxes(), 1);
    }

    // Follows one entry through the slots. An early confirm keeps 1, 2, 3 and shows the short
    // message; backspace removes the 3 and the message. Of 4567 only 4 and 5 fit, and 6 and 7 are
    // ignored. The last of five backspaces finds nothing left to remove.
    void editingTheSlots()
    {
        openDialog();
        press(QStringLiteral("123"));
        confirm();
        QCOMPARE(message(), kShortMessage);
        QCOMPARE(m_fx.pins->digits(), (QStringList {"1", "2", "3", ""}));
        press(QStringLiteral("<"));
        QCOMPARE(message(), QString());
        QCOMPARE(m_fx.pins->digits(), (QStringList {"1", "2", "", ""}));
        press(QStringLiteral("4567"));
        QCOMPARE(m_fx.pins->digits(), (QStringList {"1", "2", "4", "5"}));
        press(QStringLiteral("<<<<<"));
        QCOMPARE(m_fx.pins->digits(), kEmpty);
    }

    void slotsAndMessageAreClearedHoweverTheDialogCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("tap outside") << QStringLiteral("outside");
    }

    void slotsAndMessageAreClearedHoweverTheDialogCloses()
    {
        QFETCH(QString, how);
        openDialog();
        press(QStringLiteral("12"));
        confirm();
        QCOMPARE(message(), kShortMessage);
        // The cancel button and a click near the window's corner, outside the dialog, must end in
        // the same state.
        if (how == QLatin1String("cancel"))
            m_fx.click(m_fx.item(QStringLiteral("pinCancel")));
        else
            QTest::mouseClick(m_fx.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!m_fx.pins->dialogOpen());
        QCOMPARE(m_fx.pins->digits(), kEmpty);
        QVERIFY(m_fx.pins->errorText().isEmpty());
        QCOMPARE(m_fx.route(), QStringLiteral("/home"));
        // The dialog item may go later than the controller's open flag, so its removal is waited
        // for separately.
        QTRY_VERIFY(!m_fx.item(QStringLiteral("PinEntryDialog")));
    }

    // Wrong PINs are free up to a limit; from there each further one locks the keypad twice as
    // long as the last: 150, 300, then 600 ms.
    void repeatedWrongPinsLockTheKeypadForDoublingTimes()
    {
        setAdminPin("2468");
        openDialog();
        // Starts at 1 and stops short of the limit, so kFreeAttempts - 1 wrong PINs leave the
        // keypad unlocked and the next one locks it.
        for (int attempt = 1; attempt < PinEntryController::kFreeAttempts; ++attempt) {
            press(QStringLiteral("1111"));
            confirm();
            QVERIFY(!m_fx.pins->locked());
        }
        QSignalSpy lockChanges(m_fx.pins, &PinEntryController::lockedChanged);
        press(QStringLiteral("1111"));
        confirm();
        QVERIFY(m_fx.pins->locked());
        QCOMPARE(m_fx.pins->lockoutLength(), 150ms);
        QCOMPARE(message(), PinEntryController::lockedMessage());
        // A locked keypad takes nothing, not even the right PIN.
        m_fx.pins->addDigit(QStringLiteral("2"));
        // The digit went straight to the controller, so its own refusal is checked apart from the
        // disabled key below.
        QCOMPARE(m_fx.pins->digits(), kEmpty);
        QVERIFY(!m_fx.item(QStringLiteral("key_2"))->isEnabled());
        QTRY_VERIFY(!m_fx.pins->locked());
        // One signal for the lock and one for its end.
        QCOMPARE(lockChanges.count(), 2);

        // The failure count survives the end of a lock, so a single wrong PIN is enough to lock
        // again.
        press(QStringLiteral("1111"));
        confirm();
        QVERIFY(m_fx.pins->locked());
        QCOMPARE(m_fx.pins->lockoutLength(), 300ms);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.pins->locked(), 2000);
        press(QStringLiteral("1111"));
        confirm();
        QCOMPARE(m_fx.pins->lockoutLength(), 600ms);
        // The lock outlives the dialog: closing and reopening does not lift it.
        m_fx.click(m_fx.item(QStringLiteral("pinCancel")));
        QTRY_VERIFY(!m_fx.pins->dialogOpen());
        openDialog();
        QVERIFY(m_fx.pins->locked());
        QCOMPARE(message(), PinEntryController::lockedMessage());
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.pins->locked(), 3000);

        // The right PIN ends the run of failures.
        press(QStringLiteral("2468"));
        confirm();
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/settings"));
        // Only a right PIN brings the count back to zero; waiting out a lock does not.
        QCOMPARE(m_fx.pins->failedAttempts(), 0);
    }

    // Neither a pressed digit nor a whole PIN, wrong or right, reaches the console or the log
    // file.
    void noDigitsReachTheLog()
    {
        // Opens the log file that is read back at the end.
        corvanta::AppLogger::initialize(QStringLiteral("test"));
        setAdminPin("8642");
        kiosktest::LogCapture console;
        QStringList printed;
        // Clears the console before each key, so whatever is found afterwards was printed during
        // that press. The lines are also gathered in printed for the check on whole PINs.
        const auto pressWatched = [&](const QString &pin) {
            for (const QChar digit : pin) {
                console.clear();
                press(QString(digit));
                for (const QString &line : console.lines()) {
                    // The attract screen's heap trim may come due during a press: its line
                    // carries a duration of its own, never a key.
                    if (line.contains(QLatin1String("Heap trimmed in ")))
                        continue;
                    // Looks for the single digit anywhere in the line, so even an unrelated number
                    // containing it fails the test.
                    QVERIFY2(!line.contains(digit), qPrintable(line));
                }
                printed << console.lines();
            }
        };
        openDialog();
        for (int attempt = 0; attempt < PinEntryController::kFreeAttempts; ++attempt) {
            pressWatched(QStringLiteral("9753"));
            confirm();
        }
        // The last wrong PIN locked the keypad, and a locked keypad would ignore the right PIN.
        QTRY_VERIFY(!m_fx.pins->locked());
        pressWatched(QStringLiteral("8642"));
        confirm();
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/settings"));
        // pressWatched() gathers only what its own presses print, so the lines from the last
        // confirm are added here.
        printed << console.lines();
        QFile file(*corvanta::AppLogger::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // With an empty file the checks below would pass without proving anything.
        QVERIFY(!written.isEmpty());
        for (const QString &pin : {QStringLiteral("9753"), QStringLiteral("8642")}) {
            QVERIFY2(!printed.join(u'\n').contains(pin), qPrintable(printed.join(u'\n')));
            QVERIFY2(!written.contains(pin), qPrintable(written));
        }
        corvanta::AppLogger::reset();
    }
};

QTEST_MAIN(TestPinEntry)
#include "tst_pin_entry.moc"

/*
 * Loads the support, internet status, SMS and language pages as real QML in one shared view, taps
 * them and checks what they show and where they lead. Taps on the contact cards end in the
 * url_launcher channel, where a handler set up once for the class records each address and answers
 * with a preset result. Company contacts reach the code under test through AppConfig, so a test
 * sets them before it builds an address or taps a card. Navigation is checked on the process-wide
 * Navigator, whose routes are registered before the first test.
 */
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/models/settings.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/views/support/support_contacts.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using corvanta::SupportContacts;

class TestSupportScreens : public QObject
{
    Q_OBJECT

private:
    // Declared before the fixture, so it is destroyed after it and the folder outlasts the view.
    QTemporaryDir m_dir;
    QStringList m_launched;
    // What the launcher handler returns for the next launches; init() puts it back to true, and
    // the refusal test sets it to false.
    bool m_launchAnswer = true;
    ScreenFixture m_fx;

    void setCompanyContacts(const QString &email, const QString &phone)
    {
        // Starting from an empty JSON object leaves the other settings at whatever fromJson gives
        // for absent keys. The wait matters: the caller reads the contacts straight afterwards.
        // They stay set for later tests, as init() does not restore them.
        Settings settings = Settings::fromJson(core::json::Json::object());
        settings.companyEmail = email;
        settings.companyPhone = phone;
        kiosktest::waitFor(AppConfig::initializeSettings(settings));
    }

    // Returns null both when the page fails to load and when the window does not come to rest, so
    // one QVERIFY on the result covers both.
    QQuickItem *load(const QString &file)
    {
        QQuickItem *root = m_fx.load(file);
        if (!root)
            return nullptr;
        // Let the columns place their children before a test taps them.
        if (!kiosktest::waitUntilStill(m_fx.window()))
            return nullptr;
        return root;
    }

    // A missing item gives an empty string, just like an item with no text. A comparison with an
    // expected value that may itself be empty therefore needs a separate check that it is not.
    static QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = kiosktest::findItem(root, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The process is prepared before the view opens, and the routes are in place before a page
        // can navigate.
        ScreenFixture::prepareProcess(m_dir);
        QVERIFY(m_fx.openView());
        platform::Navigator::instance().setRoutes(corvanta::AppRoutes::pages());
        // The platform's URL launcher, as far as these pages use it.
        platform::MethodChannel(QStringLiteral("url_launcher"))
            .setMethodCallHandler([this](platform::MethodCall call) -> QCoro::Task<QVariant> {
                // Recorded before the answer is given, so a refused launch appears in the list
                // too.
                m_launched << call.arguments.toMap().value(QStringLiteral("url")).toString();
                co_return QVariant(m_launchAnswer);
            });
    }

    void cleanupTestCase()
    {
        // The handler captures this test object, so it is replaced before the object goes away.
        platform::MethodChannel(QStringLiteral("url_launcher")).setMethodCallHandler({});
        m_fx.stop();
    }

    void init()
    {
        m_launched.clear();
        m_launchAnswer = true;
    }

    void addressesUseTheCompanyContacts_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("mailto");
        QTest::addColumn<QString>("tel");
        QTest::newRow("plain") << "help@outlet.example"
                               << "8040001234"
                               << "mailto:help@outlet.example"
                               << "tel:8040001234";
        // Punctuation is dropped and the digits keep their order: "+91 80-4000 1234" becomes
        // 918040001234, without the plus.
        QTest::newRow("plus, blanks, hyphen") << "a@b.example"
                                              << "+91 80-4000 1234"
                                              << "mailto:a@b.example"
                                              << "tel:918040001234";
        // Both contacts are empty here; the address is then the bare scheme.
        QTest::newRow("empty e-mail") << ""
                                      << ""
                                      << "mailto:"
                                      << "tel:";
    }

    void addressesUseTheCompanyContacts()
    {
        QFETCH(QString, email);
        QFETCH(QString, phone);
        setCompanyContacts(email, phone);
        QFETCH(QString, mailto);
        QFETCH(QString, tel);
        QCOMPARE(SupportContacts::emailAddress(), mailto);
        QCOMPARE(SupportContacts::phoneAddress(), tel);
    }

    // The cards display the support contacts, while a tap opens the company's own. The two sets
    // differ here, so mixing them up would show.
    void supportCardsShowRegionAndOpenCompanyContacts()
    {
        setCompanyContacts(
            QStringLiteral("owner@outlet.example"), QStringLiteral("+1 (555) 010-99"));
        QQuickItem *root = load(QStringLiteral("views/support/SupportScreen.qml"));
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("SupportScreen"));
        QCOMPARE(textOf(root, "emailCardValue"), SupportContacts::supportEmail());
        QCOMPARE(textOf(root, "phoneCardValue"), SupportContacts::supportPhone());
        // Without this, an empty support address would match the empty text that textOf() gives
        // for a missing item.
        QVERIFY(!SupportContacts::supportEmail().isEmpty());

        auto *email = kiosktest::findItem(root, QStringLiteral("emailCard"));
        QVERIFY(email);
        // The click needs window coordinates, so the card's centre is mapped out of its own
        // coordinate system first.
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            email->mapToScene(QPointF(email->width() / 2, email->height() / 2)).toPoint());
        QTRY_COMPARE(m_launched, QStringList({"mailto:owner@outlet.example"}));
        auto *phone = kiosktest::findItem(root, QStringLiteral("phoneCard"));
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            phone->mapToScene(QPointF(phone->width() / 2, phone->height() / 2)).toPoint());
        // Waits for the second launch before at(1) reads it; the first entry is still the mailto
        // address.
        QTRY_COMPARE(m_launched.size(), 2);
        // From "+1 (555) 010-99" the digits 1, 555, 010 and 99 remain.
        QCOMPARE(m_launched.at(1), QStringLiteral("tel:155501099"));
    }

    void refusedLaunchIsReported()
    {
        m_launchAnswer = false;
        setCompanyContacts(QStringLiteral("x@y.example"), QString());
        // Called directly, the refusal comes out of the awaited task as an exception. openEmail()
        // below has no caller to catch it, so it is followed through the signal and the log
        // instead.
        QVERIFY_THROWS_EXCEPTION(corvanta::LaunchError,
            kiosktest::waitFor(SupportContacts::_launchUrl(QStringLiteral("mailto:x@y.example"))));
        // The tap's refused launch reaches the application's error handler and its log.
        corvanta::AppLogger::initialize(QStringLiteral("test"));
        corvanta::AppMain::_installErrorGuard();
        SupportContacts contacts;
        // The spy must exist before openEmail(), or a signal emitted at once would be missed.
        QSignalSpy failed(&contacts, &SupportContacts::launchFailed);
        contacts.openEmail();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(
            failed.at(0).at(0).toString(), QStringLiteral("Could not launch mailto:x@y.example"));
        QFile log(*corvanta::AppLogger::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(
            log.readAll().contains("[ERROR] [_errorGuard] Could not launch mailto:x@y.example"),
            qPrintable(log.fileName()));
        // Undone in the reverse order of the set-up: first the guard that writes to the log, then
        // the logger.
        corvanta::ErrorGuard::uninstall();
        corvanta::AppLogger::reset();
    }

    void internetStatusShowsTheRegionsContacts()
    {
        QQuickItem *root = load(QStringLiteral("views/internet/InternetStatusScreen.qml"));
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("InternetStatusScreen"));
        QCOMPARE(textOf(root, "supportPhoneText"), SupportContacts::supportPhone());
        QCOMPARE(textOf(root, "supportEmailText"), SupportContacts::supportEmail());
        auto *box = root->findChild<QQuickItem *>(QStringLiteral("supportContactsBox"));
        QVERIFY(box);
        QCOMPARE(box->width(), 400.0);
    }

    void autoSmsSaysItIsNotAvailable()
    {
        QQuickItem *root = load(QStringLiteral("views/support/AutoSms.qml"));
        QVERIFY(root);
        QCOMPARE(textOf(root, "autoSmsText"),
            QStringLiteral("SMS autofill is not available on this device."));
    }

    void languagePageOffersEnglishAndGoesBackHome()
    {
        auto &navigator = platform::Navigator::instance();
        // Replaces the whole stack, so the current route is the language page's even though the
        // fixture, not the navigator, loads the QML.
        navigator.offAllNamed(QStringLiteral("/language"));
        QQuickItem *root = load(QStringLiteral("views/language/LanguageScreen.qml"));
        QVERIFY(root);
        auto *radio = root->findChild<QQuickItem *>(QStringLiteral("englishRadio"));
        QVERIFY(radio);
        QVERIFY(radio->property("checked").toBool());
        auto *card = root->findChild<QQuickItem *>(QStringLiteral("languageCard"));
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            card->mapToScene(QPointF(card->width() / 3, card->height() / 2)).toPoint());
        // English was already selected, so the tap changes neither the choice nor the route.
        QCOMPARE(root->property("selectedLanguage").toString(), QStringLiteral("English"));
        QVERIFY(radio->property("checked").toBool());
        QCOMPARE(navigator.currentRoute(), QStringLiteral("/language"));
        QVERIFY(textOf(root, "languageInfoText")
                    .startsWith(QStringLiteral("Currently, our platform supports English only.")));

        auto *back = root->findChild<QQuickItem *>(QStringLiteral("languageBackButton"));
        QVERIFY(back);
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QTRY_COMPARE(navigator.currentRoute(), QStringLiteral("/home"));
        // A single entry shows that going back replaced the stack and did not push the home page
        // on top of the language page.
        QCOMPARE(navigator.stack(), QStringList({"/home"}));
        // Already on the attract screen: nothing happens.
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QCOMPARE(navigator.stack(), QStringList({"/home"}));
    }
};

QTEST_MAIN(TestSupportScreens)
#include "tst_support_screens.moc"

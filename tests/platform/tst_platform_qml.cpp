/*
 * Loads the real QML root into a window and checks that its page host, banner and popups follow
 * Navigator and Notices. The window and both singletons are shared by the tests, so init() puts
 * the stack back to /home and lets transitions end before each one. Checks made directly after a
 * call describe what must hold at once; the QTRY ones wait for animations and for items that are
 * destroyed later. A page's scope in the ServiceRegistry lives as long as its item.
 */
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using platform::Navigator;
using platform::Notices;
using platform::RouteSpec;
using platform::ServiceRegistry;
using platform::Transition;

namespace {

// The directory is a string literal from the build, joined to the slash while compiling.
QUrl dataFile(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(KIOSK_PLATFORM_TEST_DATA "/") + name);
}

// Empty on purpose: its presence in the registry shows whether the scope of /menu is still alive.
struct MenuController : platform::Lifecycle
{
};

} // namespace

class TestPlatformQml : public QObject
{
    Q_OBJECT

private:
    // Built in initTestCase. The helpers below use it unchecked, so they work only once the root
    // has loaded.
    std::unique_ptr<QQuickView> m_view;

    // Gives null when no such item exists, which tests also use to see that a page is gone.
    QQuickItem *find(const char *objectName) const
    {
        return m_view->rootObject()->findChild<QQuickItem *>(objectName);
    }
    QQuickItem *pageHost() const { return find("pageHost"); }
    // An empty name means that the host has no current page.
    QString currentPage() const
    {
        auto *page = pageHost()->property("currentPage").value<QQuickItem *>();
        return page ? page->objectName() : QString();
    }
    // Popups live in the window's overlay, outside the root item.
    QQuickItem *findAnywhere(const char *objectName) const
    {
        return m_view->contentItem()->findChild<QQuickItem *>(objectName);
    }

private slots:
    void initTestCase()
    {
        // Set before the QML is loaded, so the names are known to whatever navigates from there.
        // /instant shows the same page as /branch-details and differs only in its transition, and
        // the short durations keep the waits short.
        Navigator::instance().setRoutes({
            {"/home", dataFile("HomePage.qml"), Transition::Fade, 80},
            {"/menu", dataFile("MenuPage.qml"), Transition::Fade, 80},
            {"/branch-details", dataFile("DetailsPage.qml"), Transition::SlideFromRight, 120},
            {"/instant", dataFile("DetailsPage.qml"), Transition::None, 0},
            {"/forward", dataFile("ForwardingPage.qml"), Transition::Fade, 80},
        });
        // A page's controller is registered while the page is built, as screens do.
        connect(&Navigator::instance(), &Navigator::pushRequested, this,
            [](const QString &, const QString &name) {
                // Only /menu gets a controller. It is put while the push is being announced, which
                // places it in that page's scope.
                if (name == "/menu")
                    ServiceRegistry::instance().put(std::make_unique<MenuController>());
            });
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath("qrc:/qt/qml");
        m_view->setSource(dataFile("PlatformRoot.qml"));
        // On a load error the first message is reported; value(0) gives an empty error if the list
        // has none.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        // Animations and mouse clicks in the tests need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase() { m_view.reset(); }

    void init()
    {
        Navigator::instance().offAllNamed("/home");
        // A transition still running from the test before would otherwise disturb positions,
        // opacity and the busy flag in the next one.
        QTRY_VERIFY(!pageHost()->property("busy").toBool());
    }

    void opensTheInitialRoute()
    {
        // init() has already replaced the stack with /home, so this compares what the host shows
        // with what the Navigator holds.
        QCOMPARE(currentPage(), QString("homePage"));
        QCOMPARE(Navigator::instance().currentRoute(), QString("/home"));
    }

    void aPageThatNavigatesWhileItIsBuiltIsFollowed_data()
    {
        QTest::addColumn<bool>("replaceAll");
        // The same steps run twice, with the forwarding page on top of /home and as the only page.
        QTest::newRow("pushed") << false;
        QTest::newRow("as the whole stack") << true;
    }

    void aPageThatNavigatesWhileItIsBuiltIsFollowed()
    {
        QFETCH(bool, replaceAll);
        if (replaceAll)
            Navigator::instance().offAllNamed("/forward");
        else
            Navigator::instance().pushNamed("/forward");
        // Already true when the outer call returns: the page navigated on while it was being
        // built, inside that call.
        QCOMPARE(Navigator::instance().currentRoute(), QString("/home"));
        QTRY_COMPARE(currentPage(), QString("homePage"));
        // Depth 1 in both rows. For the pushed row this means that the earlier /home and the
        // forwarding page were both replaced.
        QCOMPARE(pageHost()->property("depth").toInt(), 1);
        QTRY_VERIFY(!pageHost()->property("busy").toBool());
        // The forwarding item is destroyed only later, so its absence is polled for.
        QTRY_VERIFY(!find("forwardingPage"));
    }

    void pushShowsThePageWithItsArgumentsAndPopGoesBack()
    {
        Navigator::instance().pushNamed("/menu", QVariantMap {{"category", "7"}});
        // The new page is current at once, while its transition is still to play.
        QCOMPARE(currentPage(), QString("menuPage"));
        auto *menu = find("menuPage");
        QVERIFY(menu);
        QCOMPARE(menu->property("routeArguments").toMap().value("category"), QVariant("7"));
        QCOMPARE(pageHost()->property("depth").toInt(), 2);
        // Lets the push finish first, so that the pop below starts from a settled page.
        QTRY_VERIFY(!pageHost()->property("busy").toBool());

        QVERIFY(ServiceRegistry::instance().isRegistered<MenuController>());
        Navigator::instance().pop();
        // The leaving page keeps its controller until it is gone from the screen.
        QVERIFY(ServiceRegistry::instance().isRegistered<MenuController>());
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<MenuController>());
        QCOMPARE(currentPage(), QString("homePage"));
    }

    void routesPlayTheirOwnTransition()
    {
        Navigator::instance().pushNamed("/menu");
        auto *menu = pageHost()->property("currentPage").value<QQuickItem *>();
        // Read before the loop turns, so the fade is still near its start. The position stays 0
        // because Fade moves nothing.
        QVERIFY(menu->opacity() < 1.0); // fades in
        QCOMPARE(menu->x(), 0.0);
        QTRY_COMPARE(menu->opacity(), 1.0);

        Navigator::instance().pushNamed("/branch-details");
        auto *details = pageHost()->property("currentPage").value<QQuickItem *>();
        QVERIFY(details->x() > 0); // slides in from the right
        // A slide does not fade: the page is fully opaque from the start and only x runs down to
        // 0.
        QCOMPARE(details->opacity(), 1.0);
        QTRY_COMPARE(details->x(), 0.0);

        Navigator::instance().pushNamed("/instant");
        QCOMPARE(pageHost()->property("currentPage").value<QQuickItem *>()->x(), 0.0);
        // Without a transition the page is in place and the host idle as soon as the call returns,
        // so nothing is polled here.
        QVERIFY(!pageHost()->property("busy").toBool());
    }

    void replaceAllLeavesOnePage()
    {
        Navigator::instance().pushNamed("/menu");
        // Pushed while the first page is still fading in; the wait below covers both transitions.
        Navigator::instance().pushNamed("/branch-details");
        QTRY_VERIFY(!pageHost()->property("busy").toBool());
        Navigator::instance().offAllNamed("/home");
        QCOMPARE(pageHost()->property("depth").toInt(), 1);
        QCOMPARE(currentPage(), QString("homePage"));
        // /menu was not the top page, yet its scope must go as well, once its item is gone. The
        // depth above is 1 without such a wait.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<MenuController>());
    }

    void hostWithoutFirstScreenShowsTheStackAsItStands()
    {
        // The stack is /home and /menu before the second host exists, so that host hears no push
        // and must build from the list as it stands.
        Navigator::instance().pushNamed("/menu", QVariantMap {{"category", "3"}});
        QQuickView other;
        // This view has an engine of its own, so the import path set for the shared window does
        // not count here.
        other.engine()->addImportPath("qrc:/qt/qml");
        other.setSource(dataFile("BareHost.qml"));
        QCOMPARE(other.status(), QQuickView::Ready);
        // Searched for in the second view, since the find helpers look only in the shared one.
        auto *host = other.rootObject()->findChild<QQuickItem *>("pageHost");
        QCOMPARE(host->property("depth").toInt(), 2);
        auto *page = host->property("currentPage").value<QQuickItem *>();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QString("menuPage"));
    }

    void noticesShowInTheBanner()
    {
        auto &notices = Notices::instance();
        // A minute is long enough that the notice cannot run out during the checks;
        // noticeFinished() ends it.
        notices.showNotice("Offline Mode", "Could not fetch latest menu data. Using cached data.",
            Notices::Position::Bottom, 60000);
        auto *title = find("noticeTitle");
        QCOMPARE(title->property("text").toString(), QString("Offline Mode"));
        QCOMPARE(find("noticeMessage")->property("text").toString(),
            QString("Could not fetch latest menu data. Using cached data."));
        auto *banner = find("noticeBanner");
        // The position is read only after the banner has fully appeared, so a movement on the way
        // in does not matter.
        QTRY_COMPARE(banner->opacity(), 1.0);
        QVERIFY(banner->y() > m_view->height() / 2); // at the bottom
        notices.noticeFinished();
        // The banner may still be leaving right after the notice ends, so this is polled.
        QTRY_VERIFY(!banner->isVisible());
    }

    void dialogShowsItsContentAndReturnsItsAnswer()
    {
        auto &notices = Notices::instance();
        // Runs inside the wait below, when the dialog has been asked for. The wait ends only
        // because the content answers.
        QTimer::singleShot(0, this, [this] {
            auto *content = findAnywhere("askDialog");
            QVERIFY(content);
            QCOMPARE(content->property("question").toString(), QString("Print receipt?"));
            // The argument is wrapped as a QVariant because that is the type of an untyped
            // parameter of a QML function.
            QMetaObject::invokeMethod(content, "answer", Q_ARG(QVariant, QVariant(42)));
        });
        const QVariant answer = kiosktest::waitFor(
            notices.showDialog(dataFile("AskDialog.qml"), {{"question", "Print receipt?"}}));
        QCOMPARE(answer.toInt(), 42);
        QTRY_VERIFY(!findAnywhere("askDialog"));
    }

    void tapOnADismissibleBarrierClosesWithoutAnswer()
    {
        auto &notices = Notices::instance();
        // The 50 ms give the popup time to open and take the mouse.
        QTimer::singleShot(50, this, [this] {
            QVERIFY(findAnywhere("askDialog"));
            // A point near the window's corner, meant to hit the barrier and not the content.
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        const QVariant answer = kiosktest::waitFor(notices.showDialog(dataFile("AskDialog.qml")));
        // An invalid value tells the opener that nobody answered.
        QVERIFY(!answer.isValid());
        QCOMPARE(notices.openDialogs(), 0);
    }

    void barrierOfAModalDialogDoesNotClose()
    {
        auto &notices = Notices::instance();
        // The third argument is what keeps a tap on the barrier from closing the dialog; left out,
        // as in the test above, a tap closes it.
        auto task = notices.showDialog(dataFile("AskDialog.qml"), {}, false, QColor("#80000000"));
        QTRY_VERIFY(findAnywhere("askDialog"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        // That nothing happens cannot be polled for, so a wrong close gets a moment to show
        // itself.
        QTest::qWait(50);
        QCOMPARE(notices.openDialogs(), 1);
        // Closes the dialog from code, so that the task completes and none stays open for later
        // tests.
        notices.closeTop(QString("done"));
        QCOMPARE(kiosktest::waitFor(std::move(task)), QVariant("done"));
    }

    void bottomSheetSitsAtTheBottom()
    {
        auto &notices = Notices::instance();
        auto task = notices.showBottomSheet(dataFile("AskDialog.qml"));
        QTRY_VERIFY(findAnywhere("askDialog"));
        auto *content = findAnywhere("askDialog");
        // The lower edge of the content, in window coordinates, has to reach the window's height.
        // It is polled because the sheet may still be moving.
        QTRY_COMPARE(
            content->mapToScene(QPointF(0, content->height())).y(), qreal(m_view->height()));
        // The sheet draws its own ground: none of the popup's shows around it.
        QObject *popup = nullptr;
        // The popup is not an item itself, so it is not among the visual parents. It is found as
        // the object parent of one of them, by a bottomSheet property that is true; where the
        // property does not exist, toBool() gives false.
        for (QQuickItem *item = content; item && !popup; item = item->parentItem()) {
            if (item->parent() && item->parent()->property("bottomSheet").toBool())
                popup = item->parent();
        }
        QVERIFY(popup);
        auto *ground = popup->property("background").value<QQuickItem *>();
        // Having no background at all is as good as having a hidden one.
        QVERIFY(!ground || !ground->isVisible());
        notices.closeTop();
        QVERIFY(!kiosktest::waitFor(std::move(task)).isValid());
    }
};

// Windows and mouse events need a graphical application, unlike in the tests without a view.
QTEST_MAIN(TestPlatformQml)
#include "tst_platform_qml.moc"

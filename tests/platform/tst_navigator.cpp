/*
 * Drives a Navigator without QML and checks its stack, the signals a view would act on, and the
 * lifetime of what pages register. Routes are set before navigation, because names are resolved
 * against them. A push opens a scope in the ServiceRegistry, and what is registered while
 * pushRequested is handled belongs to that page and leaves with it. The registry is shared by the
 * whole process, so it is reset before each test.
 */
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using platform::Lifecycle;
using platform::Navigator;
using platform::RouteSpec;
using platform::ServiceRegistry;
using platform::Transition;

namespace {

// Filled by onClose. It lives outside the controllers because they are already destroyed or
// unregistered when a test looks at the result.
QStringList closed;

struct PageController : Lifecycle
{
    void onClose() override { closed << "page controller"; }
};

// /home and /menu name no transition and rely on the defaults of RouteSpec; a test below expects
// Fade for /menu.
QList<RouteSpec> routes()
{
    return {{"/splash", QUrl("qrc:/Splash.qml")}, {"/home", QUrl("qrc:/Home.qml")},
        {"/menu", QUrl("qrc:/Menu.qml")},
        {"/cart", QUrl("qrc:/Cart.qml"), Transition::Fade, 300, true},
        {"/branch-details", QUrl("qrc:/BranchDetails.qml"), Transition::SlideFromRight, 250}};
}

} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ServiceRegistry::instance().reset();
        // Cleared after the reset, so that a line written by an onClose during the reset is
        // dropped too.
        closed.clear();
    }

    void pushReplaceAllAndPopKeepTheStack()
    {
        Navigator nav;
        nav.setRoutes(routes());
        QSignalSpy changed(&nav, &Navigator::currentRouteChanged);
        nav.offAllNamed("/splash");
        nav.pushNamed("/home");
        nav.pushNamed("/menu", QVariantMap {{"category", "7"}});
        QCOMPARE(nav.stack(), QStringList({"/splash", "/home", "/menu"}));
        QCOMPARE(nav.currentRoute(), QString("/menu"));
        QCOMPARE(nav.arguments().toMap().value("category"), QVariant("7"));
        // Swaps only the top entry: the depth stays 3 and the pages below are untouched.
        nav.replaceNamed("/cart");
        QCOMPARE(nav.stack(), QStringList({"/splash", "/home", "/cart"}));
        nav.pop();
        QCOMPARE(nav.stack(), QStringList({"/splash", "/home"}));
        nav.offAllNamed("/home");
        QCOMPARE(nav.stack(), QStringList({"/home"}));
        QCOMPARE(nav.depth(), 1);
        // Six navigation calls, six signals: offAllNamed, two pushes, replace, pop, offAllNamed.
        // The last one counts although the current name was already /home after the pop.
        QCOMPARE(changed.count(), 6);
    }

    void popOnTheLastPageDoesNothing()
    {
        Navigator nav;
        nav.setRoutes(routes());
        nav.offAllNamed("/home");
        // The spy starts after the first page is in place. The pop must not even ask the view to
        // remove something, since the stack may not become empty this way.
        QSignalSpy popped(&nav, &Navigator::popRequested);
        nav.pop();
        QCOMPARE(nav.stack(), QStringList({"/home"}));
        QCOMPARE(popped.count(), 0);
    }

    void unknownRouteThrowsAndChangesNothing()
    {
        Navigator nav;
        nav.setRoutes(routes());
        nav.offAllNamed("/home");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, nav.pushNamed("/nowhere"));
        // The name has to be resolved before the stack is cleared; otherwise a wrong name would
        // leave no page at all.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, nav.offAllNamed("/nowhere"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, nav.replaceNamed("/nowhere"));
        QCOMPARE(nav.stack(), QStringList({"/home"}));
    }

    void requestsCarryTheRoutesTransition()
    {
        Navigator nav;
        nav.setRoutes(routes());
        // The signal's arguments by position are the page key, the route name, the page's URL, the
        // transition and the duration in milliseconds.
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        nav.pushNamed("/branch-details", QVariantMap {{"id", 4}});
        nav.pushNamed("/menu");
        QCOMPARE(pushed.at(0).at(1), QVariant("/branch-details"));
        QCOMPARE(pushed.at(0).at(2), QVariant(QUrl("qrc:/BranchDetails.qml")));
        QCOMPARE(pushed.at(0).at(3).toInt(), int(Transition::SlideFromRight));
        QCOMPARE(pushed.at(0).at(4).toInt(), 250);
        QCOMPARE(pushed.at(1).at(3).toInt(), int(Transition::Fade));
        QVERIFY(pushed.at(0).at(0) != pushed.at(1).at(0)); // each page has its own key
    }

    void whatAPageRegistersLeavesWithIt()
    {
        Navigator nav;
        nav.setRoutes(routes());
        nav.offAllNamed("/home");
        // A page's building registers its controller, as a screen does.
        connect(&nav, &Navigator::pushRequested, this, [](const QString &, const QString &name) {
            // Runs inside pushNamed, as the connection is direct within one thread, so the
            // controller falls into the scope of the page being pushed. Registered later, it could
            // end up in another scope.
            if (name == "/menu")
                ServiceRegistry::instance().put(std::make_unique<PageController>());
        });
        nav.pushNamed("/menu");
        QVERIFY(ServiceRegistry::instance().isRegistered<PageController>());
        // No view is attached, so there is no leaving animation to wait for and the scope goes at
        // once. The list then proves that onClose ran exactly once.
        nav.pop();
        QVERIFY(!ServiceRegistry::instance().isRegistered<PageController>());
        QCOMPARE(closed, QStringList({"page controller"}));
    }

    void replaceAllRemovesEveryPagesScope()
    {
        Navigator nav;
        nav.setRoutes(routes());
        connect(&nav, &Navigator::pushRequested, this, [](const QString &, const QString &name) {
            if (name == "/cart")
                ServiceRegistry::instance().put(std::make_unique<PageController>());
        });
        nav.offAllNamed("/home");
        nav.pushNamed("/cart");
        nav.pushNamed("/menu");
        // The controller belongs to /cart, which lies under /menu. Clearing just the top page's
        // scope would leave it registered.
        nav.offAllNamed("/home");
        QVERIFY(!ServiceRegistry::instance().isRegistered<PageController>());
    }

    void anAttachedViewDelaysScopeRemovalUntilThePageIsGone()
    {
        Navigator nav;
        nav.setRoutes(routes());
        // From here on a popped page keeps its scope until the object watched for it is destroyed.
        nav.attachView();
        // Stands in for the item a view would create; only its destruction matters.
        auto page = std::make_unique<QObject>();
        connect(&nav, &Navigator::pushRequested, this,
            [&nav, &page](const QString &key, const QString &name) {
                if (name != "/menu")
                    return;
                ServiceRegistry::instance().put(std::make_unique<PageController>());
                // Ties the object to the page's key, so that its end can be matched to the right
                // scope even after the page has left the stack.
                nav.watchPage(key, page.get());
            });
        nav.offAllNamed("/home");
        nav.pushNamed("/menu");
        nav.pop();
        // Still on screen while it leaves: its controller stays.
        QVERIFY(ServiceRegistry::instance().isRegistered<PageController>());
        // The check follows without a turn of the loop, so the scope must go during the
        // destruction itself.
        page.reset();
        QVERIFY(!ServiceRegistry::instance().isRegistered<PageController>());
        nav.detachView();
    }

    void pushForResultGetsWhatPopGives()
    {
        Navigator nav;
        nav.setRoutes(routes());
        nav.offAllNamed("/home");
        // Queued before the push but run only when waitFor turns the loop, with /cart on top by
        // then. Popping earlier would meet /home as the last page, do nothing, and leave the wait
        // without a result.
        QTimer::singleShot(0, &nav, [&nav] { nav.pop(QVariantMap {{"ok", true}}); });
        const QVariant result = kiosktest::waitFor(nav.pushNamedForResult("/cart"));
        QCOMPARE(result.toMap().value("ok"), QVariant(true));
        QCOMPARE(nav.stack(), QStringList({"/home"}));
    }

    void pagesListsTheStackForAView()
    {
        Navigator nav;
        nav.setRoutes(routes());
        nav.offAllNamed("/home");
        nav.pushNamed("/branch-details", 5);
        // The list runs from the bottom of the stack to the top, so index 1 is the page just
        // pushed.
        const QVariantList pages = nav.pages();
        QCOMPARE(pages.size(), 2);
        const QVariantMap top = pages.at(1).toMap();
        QCOMPARE(top.value("name"), QVariant("/branch-details"));
        QCOMPARE(top.value("arguments"), QVariant(5));
        QCOMPARE(top.value("durationMs"), QVariant(250));
    }
};

// The page URLs are only passed along as values and never loaded, so no graphical application is
// needed.
QTEST_GUILESS_MAIN(TestNavigator)
#include "tst_navigator.moc"

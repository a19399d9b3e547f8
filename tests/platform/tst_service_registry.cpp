/*
 * Checks a process-wide registry that holds one object per type and drives its start and stop
 * hooks. The test services write each construction, start, stop and deletion to a shared journal,
 * and comparing that journal proves the order of events as well as their number. The tests cover
 * direct, lazy and asynchronous registration, permanent entries, and scopes that tie entries to a
 * route. Because the registry outlives each test, init() has to empty it first.
 */
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTest>

using platform::Lifecycle;
using platform::RegistryError;
using platform::ServiceRegistry;

namespace {

// Every start and stop of every test service, in order.
QStringList journal;

struct Service : Lifecycle
{
    explicit Service(QString name)
        : name(std::move(name))
    {
        // The parameter has been moved from by now and hides the member, so the member is named
        // through this.
        journal << "made " + this->name;
    }
    ~Service() override { journal << "deleted " + name; }
    void onInit() override { journal << "init " + name; }
    void onClose() override { journal << "close " + name; }
    QString name;
};

// The registry tells entries apart by type, so the tests need several types with the same
// behaviour. Each inherits the constructor and adds nothing.
struct CartService : Service
{
    using Service::Service;
};
struct MenuModel : Service
{
    using Service::Service;
};
struct Scanner : Service
{
    using Service::Service;
};
// Does not derive from Lifecycle, so there are no hooks to call.
struct Plain
{
    int value = 7;
};

} // namespace

class TestServiceRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The reset comes before the clearing: closing what the last test left behind writes to
        // the journal itself.
        ServiceRegistry::instance().reset();
        journal.clear();
    }

    void firstInstanceWinsAndTheDuplicateNeverStarts()
    {
        auto &registry = ServiceRegistry::instance();
        auto *first = registry.put(std::make_unique<CartService>("first"), true);
        // Drops the entries of the first service, so that only the fate of the duplicate is
        // compared.
        journal.clear();
        auto *second = registry.put(std::make_unique<CartService>("second"));
        QCOMPARE(second, first);
        QCOMPARE(registry.find<CartService>()->name, QString("first"));
        // The duplicate is deleted without "init second" or "close second", and the caller gets
        // the first object back. Callers must therefore use the returned pointer, not one taken
        // before put().
        QCOMPARE(journal, QStringList({"made second", "deleted second"}));
    }

    void putStartsTheInstanceOnce()
    {
        ServiceRegistry::instance().put(std::make_unique<CartService>("cart"));
        QCOMPARE(journal, QStringList({"made cart", "init cart"}));
    }

    void findOfAnUnknownTypeThrowsNamingTheType()
    {
        try {
            ServiceRegistry::instance().find<Scanner>();
            QFAIL("no error");
        } catch (const RegistryError &error) {
            // The message has to name the type, since that is what tells a reader which
            // registration is absent.
            QVERIFY2(QString::fromUtf8(error.what()).contains("Scanner"), error.what());
        }
    }

    void lazyEntryIsBuiltAndStartedAtFirstLookup()
    {
        auto &registry = ServiceRegistry::instance();
        registry.lazyPut<MenuModel>([] { return std::make_unique<MenuModel>("menu"); }, true);
        QVERIFY(registry.isRegistered<MenuModel>());
        // Registering only stores the builder. The type already counts as registered, but nothing
        // has been made.
        QVERIFY(journal.isEmpty());
        auto *menu = registry.find<MenuModel>();
        QCOMPARE(menu, registry.find<MenuModel>());
        // Two lookups, one "made" and one "init": the second find returns the object the first one
        // built.
        QCOMPARE(journal, QStringList({"made menu", "init menu"}));
    }

    void putOfALazyTypeReturnsTheBuiltEntry()
    {
        auto &registry = ServiceRegistry::instance();
        registry.lazyPut<MenuModel>([] { return std::make_unique<MenuModel>("lazy"); });
        auto *got = registry.put(std::make_unique<MenuModel>("eager"));
        QCOMPARE(got->name, QString("lazy"));
        // The caller makes "eager" before put() runs. The lazy entry wins, so "eager" is deleted
        // unstarted, and only then is the lazy object built and started.
        QCOMPARE(journal, QStringList({"made eager", "deleted eager", "made lazy", "init lazy"}));
    }

    void recreateBuildsAgainAfterRemoval()
    {
        auto &registry = ServiceRegistry::instance();
        int builds = 0;
        registry.lazyPut<MenuModel>(
            [&builds] { return std::make_unique<MenuModel>(QString::number(++builds)); }, true);
        QCOMPARE(registry.find<MenuModel>()->name, QString("1"));
        QVERIFY(registry.remove<MenuModel>());
        // After removal the type reads as not registered, yet the next find builds it again,
        // because the builder was kept. Code that asks isRegistered first would not learn this.
        QVERIFY(!registry.isRegistered<MenuModel>());
        QCOMPARE(registry.find<MenuModel>()->name, QString("2"));
        QCOMPARE(
            journal, QStringList({"made 1", "init 1", "close 1", "deleted 1", "made 2", "init 2"}));
    }

    // Without the flag, the builder goes away with the object, so a later lookup throws instead of
    // building again.
    void removalWithoutRecreateForgetsTheType()
    {
        auto &registry = ServiceRegistry::instance();
        registry.lazyPut<MenuModel>([] { return std::make_unique<MenuModel>("once"); });
        registry.find<MenuModel>();
        QVERIFY(registry.remove<MenuModel>());
        QVERIFY_THROWS_EXCEPTION(RegistryError, registry.find<MenuModel>());
    }

    void aRemovedEntryIsReplacedByTheNextRegistration()
    {
        auto &registry = ServiceRegistry::instance();
        registry.put(std::make_unique<CartService>("old"));
        registry.remove<CartService>();
        // First wins holds only while the first is there. After removal the type is free, and the
        // new object is accepted.
        QCOMPARE(registry.put(std::make_unique<CartService>("new"))->name, QString("new"));
    }

    void permanentEntriesSurviveRemovalUnlessForced()
    {
        auto &registry = ServiceRegistry::instance();
        registry.put(std::make_unique<CartService>("cart"), true);
        // Removal reports false and leaves the entry in place. Only the forced call further down
        // takes it out.
        QVERIFY(!registry.remove<CartService>());
        QVERIFY(registry.isRegistered<CartService>());
        QVERIFY(registry.remove<CartService>(true));
        QVERIFY(!registry.isRegistered<CartService>());
    }

    void routeScopeRemovalClosesWhatThePageRegistered()
    {
        auto &registry = ServiceRegistry::instance();
        registry.put(std::make_unique<CartService>("app"), true);
        registry.lazyPut<MenuModel>([] { return std::make_unique<MenuModel>("menu"); }, true);
        registry.beginRouteScope("/menu#1");
        registry.put(std::make_unique<CartService>("page duplicate")); // dropped: first wins
        registry.put(std::make_unique<Scanner>("scanner"));
        // The lazy entry was registered before the scope began, but it is built inside it. The
        // scope is taken at build time, so the page's removal closes this object as well.
        registry.find<MenuModel>();
        registry.endRouteScope();
        QCOMPARE(registry.routeScopeOf<Scanner>(), QString("/menu#1"));
        QCOMPARE(registry.routeScopeOf<MenuModel>(), QString("/menu#1"));
        // The permanent entry came before the scope, and the duplicate offered inside it must not
        // pull it in.
        QVERIFY(registry.routeScopeOf<CartService>().isEmpty());

        journal.clear();
        registry.removeRouteScope("/menu#1");
        // Latest first; the lazy entry keeps its builder, the permanent one stays.
        QCOMPARE(journal,
            QStringList({"close menu", "deleted menu", "close scanner", "deleted scanner"}));
        QVERIFY(!registry.isRegistered<Scanner>());
        QVERIFY(registry.isRegistered<CartService>());
        // A fresh object from the kept builder, since the journal above shows that the earlier one
        // was deleted.
        QCOMPARE(registry.find<MenuModel>()->name, QString("menu"));
    }

    // Being permanent outweighs being registered inside a scope, so an entry that a page adds for
    // the whole application outlives that page.
    void permanentRegistrationsInsideAScopeStay()
    {
        auto &registry = ServiceRegistry::instance();
        registry.beginRouteScope("/home#1");
        registry.put(std::make_unique<CartService>("cart"), true);
        registry.endRouteScope();
        registry.removeRouteScope("/home#1");
        QVERIFY(registry.isRegistered<CartService>());
    }

    void startHookMayLookUpEarlierEntries()
    {
        struct Dependent : Lifecycle
        {
            // Runs while put() is still at work, so the registry must allow a lookup from within a
            // start hook.
            void onInit() override { cart = ServiceRegistry::instance().find<CartService>(); }
            CartService *cart = nullptr;
        };
        auto &registry = ServiceRegistry::instance();
        auto *cart = registry.put(std::make_unique<CartService>("cart"));
        QCOMPARE(registry.put(std::make_unique<Dependent>())->cart, cart);
    }

    void typesWithoutLifecycleAreKept()
    {
        auto &registry = ServiceRegistry::instance();
        registry.put(std::make_unique<Plain>());
        QCOMPARE(registry.find<Plain>()->value, 7);
        QCOMPARE(registry.size(), 1);
    }

    void putAsyncRegistersTheAwaitedObject()
    {
        auto &registry = ServiceRegistry::instance();
        // The factory captures nothing, so its coroutine does not depend on the lambda object,
        // which is gone once this statement ends.
        auto task
            = registry.putAsync<CartService>([]() -> QCoro::Task<std::unique_ptr<CartService>> {
                  co_return std::make_unique<CartService>("async");
              });
        auto *cart = kiosktest::waitFor(std::move(task));
        QCOMPARE(cart, registry.find<CartService>());
    }

    void resetClosesInReverseOrder()
    {
        auto &registry = ServiceRegistry::instance();
        registry.put(std::make_unique<CartService>("a"), true);
        registry.put(std::make_unique<Scanner>("b"));
        journal.clear();
        registry.reset();
        // Latest first, so a service can still use the ones registered before it while it closes.
        // Unlike remove(), reset() takes permanent entries too without being forced.
        QCOMPARE(journal, QStringList({"close b", "deleted b", "close a", "deleted a"}));
        QCOMPARE(registry.size(), 0);
    }
};

// Nothing here needs a window, so the tests run with a core application only.
QTEST_GUILESS_MAIN(TestServiceRegistry)
#include "tst_service_registry.moc"

#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_catalogue.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/registry_test.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <memory>
#include <stdexcept>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;
using kiosktest::FakeBackoffice;
using kiosktest::prefs;
using kiosktest::registry;
using kiosktest::ScriptedReply;

namespace {

QString sampleFolder()
{
    return qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet");
}

// The sample outlet's products by id.
QList<Product> sampleProducts()
{
    QFile file(sampleFolder() + QStringLiteral("/products.json"));
    file.open(QIODevice::ReadOnly);
    QList<Product> products;
    for (const Json &item : core::json::parse(file.readAll()))
        products.append(Product::fromJson(item));
    return products;
}

Product sample(const QString &id)
{
    for (const Product &product : sampleProducts()) {
        if (product.id == id)
            return product;
    }
    qFatal("no sample product %s", qPrintable(id));
}

// The small outlet of these tests, by id.
Product smallOutletProduct(const QString &id)
{
    QFile file(qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tests/fixtures/small_outlet/products.json"));
    file.open(QIODevice::ReadOnly);
    for (const Json &item : core::json::parse(file.readAll())) {
        Product product = Product::fromJson(item);
        if (product.id == id)
            return product;
    }
    qFatal("no product %s in the small outlet", qPrintable(id));
}

QList<Product> smallOutletProducts()
{
    return {smallOutletProduct(QStringLiteral("11")), smallOutletProduct(QStringLiteral("21"))};
}

// A catalogue loader that answers as it is told, and remembers for which store it was asked.
// Its state is shared with the loads it starts, which may outlive the test that started them.
struct ScriptedCatalogue
{
    struct Call
    {
        qint64 tenant;
        qint64 branch;
        qint64 device;
        qint64 atMs;
    };
    struct State
    {
        QList<Call> calls;
        int failures = 0;
        bool held = false;
        QElapsedTimer clock;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    QList<Call> &calls = state->calls;
    int &failures = state->failures; // the first calls that fail
    bool &held = state->held; // answers wait while set

    ScriptedCatalogue() { state->clock.start(); }

    OffersController::ProductLoader loader()
    {
        return [state = state] {
            return answer(state);
        };
    }

    static QCoro::Task<QList<Product>> answer(std::shared_ptr<State> state)
    {
        state->calls.append({StoreInfoManager::tenantId(), StoreInfoManager::branchId(),
            StoreInfoManager::deviceId(), state->clock.elapsed()});
        const bool fail = state->calls.size() <= state->failures;
        while (state->held)
            co_await QCoro::sleepFor(5ms);
        if (fail)
            throw std::runtime_error("the back-office is away");
        co_return smallOutletProducts();
    }
};

// An analysis reply that applies one free-item offer: a Lime Soda (21) on the house.
Json freeSodaReply()
{
    const Json offer = {{"id", 31}, {"name", "Free soda"}, {"type", "free_item"},
        {"free_items", {{{"item_id", 21}, {"name", "Lime Soda"}, {"quantity", 1}}}}};
    return {{"status", true}, {"data", {{"auto_apply_offers", {offer}}}}};
}

platform::Notices &notices()
{
    return platform::Notices::instance();
}

void dropNotices()
{
    while (notices().noticeVisible())
        notices().noticeFinished();
}

// The titles of the notices shown from now on.
struct NoticeLog
{
    QStringList titles;
    QList<platform::Notices::Kind> kinds;
    QMetaObject::Connection connection;
    NoticeLog()
    {
        connection = QObject::connect(&notices(), &platform::Notices::noticeChanged, [this] {
            if (notices().noticeVisible()) {
                titles << notices().noticeTitle();
                kinds << notices().currentKind();
                notices().noticeFinished();
            }
        });
    }
    ~NoticeLog() { QObject::disconnect(connection); }
};

} // namespace

// The offers controller against the sample outlet's offer rules, and the offers service's
// requests and replies.
class TestOffersController : public ControllerFixture
{
    Q_OBJECT

private:
    std::unique_ptr<FakeBackoffice> m_office;
    CartController *m_cart = nullptr;
    OffersController *m_offers = nullptr;

    void startCartAndOffers()
    {
        m_cart = registry().put(
            std::make_unique<CartController>(nullptr, CartController::Durations {20ms}), true);
        m_offers = registry().put(
            std::make_unique<OffersController>(nullptr, OffersController::Durations {40ms},
                []() -> QCoro::Task<QList<Product>> { co_return sampleProducts(); }),
            false);
        QTRY_VERIFY(m_offers->productsLoaded());
    }

    // Waits until the analyses the last change asked for have been answered.
    // Waits for the analyses the last change asked for: none waiting for its delay, none on
    // its way.
    void settle()
    {
        QTRY_VERIFY((!m_cart || m_cart->analysesScheduled() == 0)
            && m_offers->analysesScheduled() == 0 && !m_offers->isLoading());
    }

    std::size_t analyses() const { return m_office->requestsTo("/cart/analyze").size(); }

private slots:
    void initTestCase()
    {
        useOwnFolders();
        BackendHttp::setDurations({.requestDeadline = 400ms, .specialGroupsDeadline = 300ms});
    }

    void init()
    {
        resetRegistry();
        dropNotices();
        AppConfig::setAuthToken(QStringLiteral("offer-token"));
        m_office = std::make_unique<FakeBackoffice>();
        m_office->serveOutlet(sampleFolder());
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 7}, {"device", {{"id", 3}}}});
    }

    void cleanup()
    {
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    void offersNeedTheCart()
    {
        QVERIFY_THROWS_EXCEPTION(
            platform::RegistryError, registry().put(std::make_unique<OffersController>(), false));
        registry().put(std::make_unique<CartController>(nullptr), true);
        QVERIFY(registry().put(std::make_unique<OffersController>(), false));
    }

    void theAnalysisRequestCarriesTheCartAndTheBearer()
    {
        startCartAndOffers();
        Json customised = {{"size", "Large"}};
        m_cart->addToCart(sample(QStringLiteral("204")));
        settle();
        QVERIFY(analyses() >= 1);
        const auto request = m_office->requestsTo("/cart/analyze").back();
        QCOMPARE(request.header("Authorization"), std::optional<std::string>("Bearer offer-token"));
        QCOMPARE(request.header("Content-Type"), std::optional<std::string>("application/json"));
        const Json body = core::json::parse(QByteArray::fromStdString(request.body));
        QCOMPARE(body["branch_id"].get<int>(), 7);
        QCOMPARE(body["customer_id"].get<int>(), 0);
        QCOMPARE(body["items"][0]["item_id"].get<int>(), 204);
        QCOMPARE(body["items"][0]["quantity"].get<int>(), 1);
        QCOMPARE(body["items"][0]["price"].get<double>(), 280.0);
        QCOMPARE(body["items"][0]["total_price"].get<double>(), 280.0);

        // Without a token the header is "Bearer " (the server's reader drops the trailing
        // blank).
        AppConfig::setAuthToken(QString());
        OffersService service;
        kiosktest::waitFor(service.analyzeCart(7, body["items"]));
        const auto bare = m_office->requestsTo("/cart/analyze").back().header("Authorization");
        QVERIFY(bare == std::optional<std::string>("Bearer ")
            || bare == std::optional<std::string>("Bearer"));
    }

    // A huge analysis reply is quoted in the console by its first few kilobytes and its length,
    // never whole; the key stays out of it.
    void aHugeAnalysisReplyIsCutInTheConsole()
    {
        const std::string huge
            = Json {{"success", true}, {"data", {{"note", std::string(3000000, 'x')}}}}.dump();
        kiosktest::ScriptedReply reply;
        reply.body = huge;
        m_office->setReply("POST", "/cart/analyze", reply);
        // Three megabytes take their time on a busy machine: this reply gets a deadline of its own.
        BackendHttp::setDurations({.requestDeadline = 10s, .specialGroupsDeadline = 300ms});
        const auto shortDeadlines = qScopeGuard([] {
            BackendHttp::setDurations({.requestDeadline = 400ms, .specialGroupsDeadline = 300ms});
        });
        kiosktest::LogCapture console;
        OffersService service;
        kiosktest::waitFor(service.analyzeCart(7,
            Json::array({{{"item_id", 204}, {"quantity", 1}, {"price", 280.0},
                {"total_price", 280.0}, {"variation_id", nullptr}}})));
        QVERIFY(console.contains(
            QStringLiteral("[cut: %1 characters in all]").arg(qsizetype(huge.size()))));
        for (const QString &line : console.lines())
            QVERIFY2(line.size() < 10000, qPrintable(line.left(200)));
        QVERIFY(!console.contains(AppConfig::apiKey()));
    }

    void noRequestIsSentForACartThatCannotBeAnalysed()
    {
        OffersService service;
        QCOMPARE(kiosktest::waitFor(service.analyzeCart(7, Json::array())), std::nullopt);
        QCOMPARE(kiosktest::waitFor(service.analyzeCart(7, Json::array({{{"item_id", 1}}}))),
            std::nullopt);
        QCOMPARE(analyses(), std::size_t(0));
    }

    void automaticOffersAreAppliedWithTheirDiscountsAndFreeItems()
    {
        startCartAndOffers();
        for (int i = 0; i < 3; ++i)
            m_cart->addToCart(sample(QStringLiteral("204"))); // 3 × 280 = 840
        settle();
        // 10% above 800 and a free chai with the biryani.
        QCOMPARE(m_offers->appliedOffers().size(), 2);
        QCOMPARE(m_offers->totalDiscount(), 84.0);
        QCOMPARE(m_cart->totalOfferDiscount(), 84.0);
        QCOMPARE(m_cart->lineCount(), 2);
        const CartItem &reward = m_cart->items().at(1);
        QCOMPARE(reward.id, QStringLiteral("701"));
        QCOMPARE(reward.flatPrice, QStringLiteral("0.0"));
        QVERIFY(CartController::isOfferLine(reward));
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("701")), 1);
        // The reply's free item is in the saved cart too.
        const Json saved = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QCOMPARE(saved.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(saved[1]["id"].get<std::string>()), QStringLiteral("701"));
        // Re-analyses of the same cart keep the discount in the cart (one source of truth).
        kiosktest::waitFor(m_offers->analyzeCart());
        QCOMPARE(m_cart->totalOfferDiscount(), 84.0);
        QCOMPARE(m_cart->payableTotal(), 840.0 - 84.0); // the sample's tax groups list no taxes
        const Json payload = m_offers->getOrderPayloadData();
        QVERIFY(payload["applied_offer_ids"] == Json::array({11, 12}));
        QCOMPARE(payload["total_offer_discount"].get<double>(), 84.0);
        // The non-stackable offer is refused while others are applied.
        NoticeLog log;
        CartOffer feast;
        feast.id = 13;
        feast.name = QStringLiteral("Family Feast");
        feast.type = QStringLiteral("fixed_amount");
        feast.savingsAmount = 150;
        feast.stackable = false;
        m_offers->applyOffer(feast);
        QCOMPARE(log.titles, QStringList {QStringLiteral("Cannot Apply Offer")});
        QCOMPARE(m_offers->appliedOffers().size(), 2);
        // Removing the free-item offer takes its reward line out and offers it again.
        const CartOffer chai = m_offers->appliedOffers().at(1);
        m_offers->removeOffer(chai);
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("701")), 0);
        QCOMPARE(m_offers->availableOffers().count(chai), 1);
        QCOMPARE(log.titles.last(), QStringLiteral("Offer Removed"));
        // A change of the cart strips every offer line and asks again.
        m_cart->removeFromCart(QStringLiteral("204"));
        QCOMPARE(m_cart->totalOfferDiscount(), 0.0);
        settle();
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("701")), 1); // the chai comes back
        QCOMPARE(m_offers->totalDiscount(), 0.0); // 560 is below 800
        QVERIFY(!m_offers->recommendations().isEmpty());
    }

    void badAnalysisRepliesClearTheOffersAndKeepTheCart_data()
    {
        QTest::addColumn<ScriptedReply>("answer");
        const Json offer
            = {{"id", 5}, {"name", "P"}, {"type", "percentage"}, {"savings_amount", 10}};
        QTest::newRow("not an object") << FakeBackoffice::json(200, Json::array());
        QTest::newRow("null") << ScriptedReply {200, "null", "application/json", {}, 0ms};
        QTest::newRow("status 500") << FakeBackoffice::json(500, {{"status", true}});
        QTest::newRow("3.0 is no whole number") << FakeBackoffice::json(200,
            {{"status", true}, {"data", {{"total_items", 3.0}, {"auto_apply_offers", {offer}}}}});
        QTest::newRow("wrong kind deep inside") << FakeBackoffice::json(200,
            {{"status", true},
                {"data",
                    {{"auto_apply_offers", {offer}},
                        {"universal_response", {{"display", {{"show_coupon_input", "yes"}}}}}}}});
        QTest::newRow("status false") << FakeBackoffice::json(200, {{"status", false}});
        QTest::newRow("late") << ScriptedReply {200, "{}", "application/json", {}, 2s};
    }

    void badAnalysisRepliesClearTheOffersAndKeepTheCart()
    {
        QFETCH(ScriptedReply, answer);
        startCartAndOffers();
        m_cart->addToCart(sample(QStringLiteral("204")));
        settle();
        m_office->setReply("POST", "/cart/analyze", answer);
        kiosktest::waitFor(m_offers->analyzeCart());
        QTRY_VERIFY_WITH_TIMEOUT(!m_offers->isLoading(), 3000);
        QCOMPARE(m_offers->errorMessage(), QStringLiteral("Failed to analyze cart for offers"));
        QVERIFY(m_offers->appliedOffers().isEmpty());
        QCOMPARE(m_cart->totalOfferDiscount(), 0.0);
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("204")), 1);
    }

    void anOlderReplyThanTheLatestRequestIsDropped()
    {
        startCartAndOffers();
        m_cart->addToCart(sample(QStringLiteral("204")));
        settle();
        const Json slowOffer
            = {{"id", 1}, {"name", "Old"}, {"type", "fixed_amount"}, {"savings_amount", 99}};
        const Json fastOffer
            = {{"id", 2}, {"name", "New"}, {"type", "FIXED_AMOUNT"}, {"savings_amount", 5}};
        m_office->queueReply("POST", "/cart/analyze",
            ScriptedReply {200,
                Json({{"status", true}, {"data", {{"auto_apply_offers", {slowOffer}}}}}).dump(),
                "application/json", {}, 250ms});
        m_office->queueJson("POST", "/cart/analyze", 200,
            {{"status", true}, {"data", {{"auto_apply_offers", {fastOffer}}}}});
        auto first = m_offers->analyzeCart();
        QTest::qWait(30);
        kiosktest::waitFor(m_offers->analyzeCart());
        kiosktest::waitFor(std::move(first));
        // The older reply's offer never comes; the newer one's type counts in any case.
        QTRY_VERIFY(!m_offers->isLoading());
        bool newApplied = false;
        for (const CartOffer &offer : m_offers->appliedOffers()) {
            QVERIFY(offer.id != 1);
            newApplied = newApplied || offer.id == 2;
        }
        QVERIFY(newApplied);
        QCOMPARE(m_offers->totalDiscount(), 5.0);
        QCOMPARE(m_cart->totalOfferDiscount(), 5.0);
    }

    void tieredAndComboDiscountsAreCountedAndMissingFreeItemsSkipped()
    {
        startCartAndOffers();
        m_cart->addToCart(sample(QStringLiteral("204")));
        settle();
        const Json tiered
            = {{"id", 3}, {"name", "Tier"}, {"type", "tiered"}, {"savings_amount", 25}};
        const Json combo = {{"id", 4}, {"name", "Combo"}, {"type", "combo"}, {"savings_amount", 40},
            {"free_items",
                {{{"item_id", 705}, {"name", "Water"}, {"quantity", 2.7}},
                    {{"item_id", 99999}, {"name", "Ghost"}, {"quantity", 1}}}}};
        m_office->setJson("POST", "/cart/analyze", 200,
            {{"status", true}, {"data", {{"auto_apply_offers", {tiered, combo}}}}});
        kiosktest::waitFor(m_offers->analyzeCart());
        QCOMPARE(m_offers->appliedOffers().size(), 3); // the chai offer stays applied
        QCOMPARE(m_offers->totalDiscount(), 65.0);
        QCOMPARE(m_cart->totalOfferDiscount(), 65.0);
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("705")), 2);
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("99999")), 0);
    }

    // The catalogue speaks for a tenant, branch and device: nothing is asked before a store
    // record is in force; the same store saved again keeps it; another store's record loads it
    // again, for that store.
    void theCatalogueFollowsTheStoreRecordInForce()
    {
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        ScriptedCatalogue catalogue;
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        m_offers = registry().put(std::make_unique<OffersController>(
                                      nullptr, OffersController::Durations {}, catalogue.loader()),
            false);
        QVERIFY(catalogue.calls.isEmpty());
        QVERIFY(!m_offers->productsLoading());

        const Json record = {{"tenantId", 4}, {"branchId", 7}, {"device", {{"id", 3}}}};
        StoreInfoManager::setCachedStoreInfo(record);
        QTRY_VERIFY(m_offers->productsLoaded());
        QCOMPARE(catalogue.calls.size(), 1);
        QCOMPARE(catalogue.calls[0].tenant, 4);
        QCOMPARE(catalogue.calls[0].branch, 7);
        QCOMPARE(catalogue.calls[0].device, 3);
        QCOMPARE(m_offers->allProducts().size(), 2);

        StoreInfoManager::setCachedStoreInfo(record); // the start-up screen saves it twice
        QCOMPARE(catalogue.calls.size(), 1);

        Json moved = record;
        moved["device"]["id"] = 5;
        catalogue.held = true;
        StoreInfoManager::setCachedStoreInfo(moved);
        QCOMPARE(catalogue.calls.size(), 2);
        QCOMPARE(catalogue.calls[1].device, 5);
        // Another store's products are no free items of this one.
        QVERIFY(!m_offers->productsLoaded());
        QVERIFY(m_offers->allProducts().isEmpty());
        catalogue.held = false;
        QTRY_VERIFY(m_offers->productsLoaded());
        QCOMPARE(catalogue.calls.size(), 2);
    }

    // A failed load is tried again after 1 and then 2 retry steps, three loads in all, as the
    // menu prefetch does; after a third failure the next free item asks once more.
    void aFailedCatalogueLoadIsTriedAgain_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("loads");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("second load succeeds") << 1 << 2 << true;
        QTest::newRow("third load succeeds") << 2 << 3 << true;
        QTest::newRow("three failures") << 3 << 3 << false;
    }

    void aFailedCatalogueLoadIsTriedAgain()
    {
        QFETCH(int, failures);
        QFETCH(int, loads);
        QFETCH(bool, loaded);
        ScriptedCatalogue catalogue;
        catalogue.failures = failures;
        OffersController::Durations durations;
        durations.analysisDelay = 40ms;
        durations.catalogueRetryStep = 60ms;
        m_cart = registry().put(
            std::make_unique<CartController>(nullptr, CartController::Durations {20ms}), true);
        m_offers = registry().put(
            std::make_unique<OffersController>(nullptr, durations, catalogue.loader()), false);
        QTRY_VERIFY(!m_offers->productsLoading());
        QCOMPARE(catalogue.calls.size(), loads);
        QCOMPARE(m_offers->productsLoaded(), loaded);
        // The waits are coarse timers, which may fire up to 5 % early; the clock reads whole
        // milliseconds.
        for (int i = 1; i < loads; ++i)
            QVERIFY(catalogue.calls[i].atMs - catalogue.calls[i - 1].atMs >= 57 * i - 1);
        if (loaded)
            return;

        // The free item of the next analysis starts another round, and is added once it loads.
        m_office->setJson("POST", "/cart/analyze", 200, freeSodaReply());
        m_cart->addToCart(smallOutletProduct(QStringLiteral("11")));
        QTRY_COMPARE(m_cart->getItemQuantity(QStringLiteral("21")), 1);
        QCOMPARE(catalogue.calls.size(), 4);
    }

    // On a kiosk that starts with a menu stored, the start-up's download leaves the menu's
    // pages unread: the catalogue for free items is read from them once the start-up screen
    // has handed over, not while it runs. A list already read is taken at once.
    void aMenuLeftUnreadIsReadOnceTheStartUpHasHandedOver()
    {
        corvanta::CatalogueHolder::resetForTests();
        corvanta::ApiService::forgetSharedDownloads();
        auto &navigator = platform::Navigator::instance();
        navigator.setRoutes(
            {{QStringLiteral("/splash"), QUrl()}, {QStringLiteral("/home"), QUrl()}});
        navigator.offAllNamed(QStringLiteral("/splash"));
        const auto leaveTheRoutes = qScopeGuard([&navigator] { navigator.setRoutes({}); });
        corvanta::ApiService api;
        const corvanta::ApiService::ProductList ahead = kiosktest::waitFor(api.fetchProductList(
            StoreInfoManager::storeIdentity(), corvanta::ApiService::MenuReading::whenAsked));
        QVERIFY(!ahead.isRead());
        const auto asked = m_office->requestsTo("/frontend/item").size();

        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        m_offers = registry().put(std::make_unique<OffersController>(), false);
        QCoreApplication::processEvents();
        QVERIFY(m_offers->productsLoading());
        QVERIFY(!ahead.isRead());

        navigator.offAllNamed(QStringLiteral("/home"));
        QTRY_VERIFY(m_offers->productsLoaded());
        QVERIFY(ahead.isRead());
        QCOMPARE(m_offers->allProducts().size(), kiosktest::waitFor(ahead.products()).size());
        QVERIFY(!m_offers->allProducts().isEmpty());
        QCOMPARE(m_office->requestsTo("/frontend/item").size(), asked);

        // The next controller takes the list kept for the menu, on the start-up screen too.
        navigator.offAllNamed(QStringLiteral("/splash"));
        registry().remove<OffersController>(false);
        m_offers = registry().put(std::make_unique<OffersController>(), false);
        QTRY_VERIFY(m_offers->productsLoaded());
    }

    // An offer applied before the catalogue has come in keeps its free item waiting, and the
    // item goes into the cart when the catalogue arrives, unless the offer has gone by then.
    void freeItemsWaitForTheCatalogue_data()
    {
        QTest::addColumn<bool>("offerRemoved");
        QTest::newRow("offer still applied") << false;
        QTest::newRow("offer removed meanwhile") << true;
    }

    void freeItemsWaitForTheCatalogue()
    {
        QFETCH(bool, offerRemoved);
        ScriptedCatalogue catalogue;
        catalogue.held = true;
        m_cart = registry().put(
            std::make_unique<CartController>(nullptr, CartController::Durations {20ms}), true);
        m_offers = registry().put(std::make_unique<OffersController>(nullptr,
                                      OffersController::Durations {40ms}, catalogue.loader()),
            false);
        m_office->setJson("POST", "/cart/analyze", 200, freeSodaReply());
        m_cart->addToCart(smallOutletProduct(QStringLiteral("11")));
        QTRY_COMPARE(m_offers->appliedOffers().size(), 1);
        // A later analysis of the same cart would apply the offer again after its removal.
        settle();
        QCOMPARE(m_offers->waitingFreeItemCount(), 1);
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("21")), 0);
        if (offerRemoved) {
            m_offers->removeOffer(m_offers->appliedOffers().at(0));
            QCOMPARE(m_offers->waitingFreeItemCount(), 0);
        }
        catalogue.held = false;
        QTRY_VERIFY(m_offers->productsLoaded());
        // The waiting items are handed over in a turn of their own, after the load.
        QCoreApplication::sendPostedEvents();
        if (offerRemoved) {
            QCOMPARE(m_cart->getItemQuantity(QStringLiteral("21")), 0);
            return;
        }
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("21")), 1);
        QCOMPARE(m_offers->waitingFreeItemCount(), 0);
        const CartItem &reward = m_cart->items().at(1);
        QVERIFY(CartController::isOfferLine(reward));
        QCOMPARE(reward.flatPrice, QStringLiteral("0.0"));
        // The analyses that the new line asks for keep it, once.
        settle();
        QCOMPARE(m_cart->getItemQuantity(QStringLiteral("21")), 1);
    }

    void aLineWhoseIdIsNotANumberCannotBeAnalysed()
    {
        startCartAndOffers();
        Product odd = sample(QStringLiteral("204"));
        odd.id = QStringLiteral("abc");
        m_cart->addToCart(odd);
        settle();
        QVERIFY(m_offers->errorMessage().startsWith(QStringLiteral("Error analyzing cart: ")));
        QCOMPARE(analyses(), std::size_t(0));
        QCOMPARE(m_cart->lineCount(), 1);
    }

    void coupons()
    {
        startCartAndOffers();
        m_cart->addToCart(sample(QStringLiteral("204")));
        settle();
        const std::size_t before = m_office->requestsTo("/cart/offers/validate-coupon").size();
        {
            NoticeLog log;
            kiosktest::waitFor(m_offers->validateCoupon(QStringLiteral("   ")));
            QCOMPARE(log.titles, QStringList {QStringLiteral("Invalid Coupon")});
            QCOMPARE(m_office->requestsTo("/cart/offers/validate-coupon").size(), before);
        }
        {
            NoticeLog log;
            kiosktest::waitFor(m_offers->validateCoupon(QStringLiteral("NOPE")));
            QCOMPARE(log.titles, QStringList {QStringLiteral("Invalid Coupon")});
            QCOMPARE(log.kinds.at(0), platform::Notices::Kind::Error);
        }
        {
            NoticeLog log;
            kiosktest::waitFor(m_offers->validateCoupon(QStringLiteral("  welcome50 ")));
            QCOMPARE(log.titles,
                (QStringList {
                    QStringLiteral("Offer Applied!"), QStringLiteral("Coupon Applied!")}));
            const auto request = m_office->requestsTo("/cart/offers/validate-coupon").back();
            const Json body = core::json::parse(QByteArray::fromStdString(request.body));
            QCOMPARE(body["coupon_code"].get<std::string>(), std::string("welcome50"));
            QCOMPARE(body["subtotal"].get<double>(), 280.0);
            QCOMPARE(
                request.header("Authorization"), std::optional<std::string>("Bearer offer-token"));
            QVERIFY(m_offers->isOfferApplied(m_offers->appliedOffers().last()));
            QCOMPARE(m_cart->totalOfferDiscount(), 50.0);
            QCOMPARE(m_offers->totalDiscount(), 50.0);
        }
        {
            NoticeLog log;
            kiosktest::waitFor(m_offers->validateCoupon(QStringLiteral("WELCOME50")));
            QCOMPARE(log.titles,
                (QStringList {
                    QStringLiteral("Offer Already Applied"), QStringLiteral("Coupon Applied!")}));
        }
    }

    void couponRepliesOfTheWrongFormFail()
    {
        OffersService service;
        const Json items = Json::array(
            {{{"item_id", 1}, {"quantity", 1}, {"price", 10.0}, {"total_price", 10.0}}});
        m_office->setJson("POST", "/cart/offers/validate-coupon", 200, {{"status", "yes"}});
        ApiResponse answer
            = kiosktest::waitFor(service.validateCoupon(QStringLiteral("X"), items, 10.0));
        QCOMPARE(answer.message, QStringLiteral("Invalid response format"));
        answer = kiosktest::waitFor(service.validateCoupon(QStringLiteral("X"), items, 0.0));
        QCOMPARE(answer.message, QStringLiteral("Invalid cart total for coupon validation"));
        answer
            = kiosktest::waitFor(service.validateCoupon(QStringLiteral("X"), Json::array(), 10.0));
        QCOMPARE(answer.message, QStringLiteral("No items in cart to apply coupon"));
        m_office->setJson("POST", "/cart/offers/validate-coupon", 404, {{"status", false}});
        answer = kiosktest::waitFor(service.validateCoupon(QStringLiteral("X"), items, 10.0));
        QCOMPARE(answer.success, false);
        QCOMPARE(answer.message, QStringLiteral("Coupon validation failed"));
    }
};

QTEST_GUILESS_MAIN(TestOffersController)
#include "tst_offers_controller.moc"

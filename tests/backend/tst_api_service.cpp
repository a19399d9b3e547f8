/*
 * Exercises the kiosk's back-office calls against scripted HTTP servers on loopback, so that
 * requests, replies and failures pass through the real client. A typical case scripts the replies
 * for a path, runs the returned coroutine to its end with waitFor, then checks both the outcome
 * and the requests the server recorded. Later cases put the sync service and a real store behind
 * the same calls. The server address, store identity, deadlines, byte limit and shared downloads
 * are process-wide, so a case must put back what cleanup does not, and must forget the shared
 * downloads before it can expect the same list to be fetched again.
 */
#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/store_info.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/availability_check.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "core_package/json/json.h"
#include "core_package/services/database_service.h"
#include "platform/async/reply_wait.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/env/dotenv.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"

#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

using namespace std::chrono_literals;
using corvanta::ApiService;
using corvanta::BackendHttp;
using Json = core::json::Json;
using kiosktest::FakeBackoffice;
using kiosktest::ScriptedReply;

// QTest keeps the columns of a data table as QVariant values, so these two types, which the paging
// and failure tables hold in lists, have to be known to the meta-type system.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// The body goes out exactly as given, which FakeBackoffice::json cannot do for markup, truncated
// JSON or chosen bytes. The type stays application/json unless a case names another, so a body
// such as "<html>" is refused for what it holds and not for how it is labelled.
ScriptedReply raw(int status, const std::string &body, const std::string &type = "application/json")
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = type;
    return reply;
}

// Both ends count: items(1, 100) is a full page of 100, and items(96, 104) has nine entries. A
// range whose end lies before its start gives an empty array, which is still an array and not
// null.
Json items(int from, int to) // ids from..to inclusive, names "Item <id>"
{
    Json list = Json::array();
    for (int id = from; id <= to; ++id)
        list.push_back({{"id", id}, {"name", "Item " + std::to_string(id)}});
    return list;
}

// The menu downloaded with its pages outlined, then read: what a caller of a list the start-up
// left unread gets.
QCoro::Task<QList<Product>> readWhenAsked(ApiService &api)
{
    // The identity is passed explicitly because the reading mode is the argument after it. With
    // whenAsked the download finishes without making products, so a wrong item surfaces in the
    // second await below and not in this one.
    auto fetching = api.fetchProductList(
        StoreInfoManager::storeIdentity(), ApiService::MenuReading::whenAsked);
    const ApiService::ProductList list = co_await std::move(fetching);
    // The list is a local of this coroutine, so it stays alive for as long as the reading it
    // started is awaited.
    auto reading = list.products();
    co_return co_await std::move(reading);
}

// Order and duplicates are kept, so comparing two results compares the sequence of the lists and
// not just their contents.
QStringList idsOf(const QList<Product> &products)
{
    QStringList ids;
    for (const Product &product : products)
        ids << product.id;
    return ids;
}

// Runs the task to its end and turns its outcome into text; a value it returns is dropped. A task
// that does not throw gives the marker "<no error>", which the callers test for by itself: an
// expected text of "" is contained in every string, so a contains check alone would also pass for
// a call that succeeded.
template<typename T>
QString errorOf(QCoro::Task<T> task)
{
    try {
        kiosktest::waitFor(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

// For cases that compare a request with the Json they handed to the call. Cases that pin the exact
// bytes, such as key order or 250.0 for 250, compare request.body itself.
Json parsedBody(const kiosktest::RecordedRequest &request)
{
    return Json::parse(request.body);
}

// A bare HTTP/1.1 peer on loopback for what the scripted server cannot do: it counts the
// connections it is given, answers each GET with `body` on the same connection (keep-alive), or,
// when `stream` is set, answers with no length announced and sends bytes until the client
// goes or `stream` bytes have been sent.
class BarePeer : public QObject
{
public:
    // A positive `stream` chooses the endless answer, and `body` is then not sent at all. With the
    // default of 0 every complete request gets `body`.
    explicit BarePeer(QByteArray body, qint64 stream = 0)
        : m_body(std::move(body))
        , m_stream(stream)
    {
        // Port 0 lets the system pick a free port, so peers and scripted servers can run side by
        // side. baseUrl() reads the chosen port back, which is why it is usable only after this
        // call.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Several connections may be waiting when the signal arrives, so the loop takes them
            // until none is left; a connection left behind would be neither counted nor answered.
            // Each socket is handed to the peer as its child and is deleted with it.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                // The stream drives itself: when written bytes have left, this signal calls feed
                // again, which adds the next piece.
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
            }
        });
    }
    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
    }
    int connections() const { return m_connections; }
    qint64 streamed() const { return m_streamed; }

private:
    // A request may arrive in fragments, so bytes are gathered per socket until the blank line
    // that ends the headers. The request line is not looked at, so any path gets the same answer.
    // Only headers are expected: the body of a POST would stay in the buffer and be taken for the
    // start of the next request.
    void answer(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        // Two requests may come in one read. Everything up to and including the blank line is
        // dropped, four bytes past where it was found, and what follows is kept as the beginning
        // of the next request.
        while (pending.contains("\r\n\r\n")) {
            pending.remove(0, pending.indexOf("\r\n\r\n") + 4);
            if (m_stream > 0) {
                // Without a Content-Length the body lasts until the connection closes, so the
                // client cannot know the size beforehand and has to count as it reads. The opening
                // bracket followed by blanks looks like JSON that has not ended yet, which gives a
                // reader no reason to stop but the amount.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Connection: close\r\n\r\n[");
                feed(socket);
                return;
            }
            // The announced length tells the client where the body ends without closing, and in
            // HTTP/1.1 the connection then stays open for the next request. A length that did not
            // match the body would break the exchange after this one.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        }
    }
    // Writes one 64 KiB piece, and only when the socket's buffer is empty, so the peer holds
    // little memory however long the stream is. If the headers are still waiting to go, the call
    // returns and bytesWritten brings it back.
    void feed(QTcpSocket *socket)
    {
        if (m_stream <= 0 || m_streamed >= m_stream || socket->bytesToWrite() > 0)
            return;
        const QByteArray piece(64 * 1024, ' ');
        // Counts bytes handed to the socket, not bytes the client has read, and adds up over all
        // connections. The limit is checked before a piece is written, so the total can pass it by
        // less than one piece: 100,000,000 bytes take 1526 pieces, which makes 100,007,936.
        m_streamed += socket->write(piece);
    }

    QTcpServer m_server;
    QByteArray m_body;
    qint64 m_stream = 0;
    qint64 m_streamed = 0;
    int m_connections = 0;
    // Unfinished request bytes for each connection, kept apart so that fragments from two sockets
    // do not mix.
    std::map<QTcpSocket *, QByteArray> m_pending;
};

// A sync service over a store of its own with the application's menu fetch hooks: its
// reachability probe points at a closed loopback port, and its prefetch retries follow one
// another at once.
struct HookedSync
{
    // The hooks get an ApiService of their own, distinct from the test's m_api. The two still meet
    // in the shared downloads, which belong to no instance: a list fetched through m_api is taken
    // by a prefetch of this service while it is fresh, and forgetSharedDownloads affects both.
    explicit HookedSync(const QString &folder)
        : connectivity(probe())
        , database(DatabaseService::KeyStorage {}, folder)
        , sync(connectivity, database, durations())
    {
        corvanta::BackendFetchHooks::installMenuFetchHooks(sync, std::make_shared<ApiService>());
    }

    // Both endpoints name the same loopback address, so the probe does not leave the machine and
    // its outcome does not depend on the network where the tests run.
    static corvanta::NetworkConnectivityService::Probe probe()
    {
        corvanta::NetworkConnectivityService::Probe probe;
        probe.primaryEndpoint = QStringLiteral("127.0.0.1:9");
        probe.secondaryEndpoint = probe.primaryEndpoint;
        return probe;
    }
    static corvanta::SyncService::Durations durations()
    {
        corvanta::SyncService::Durations durations;
        durations.retryStep = 1ms;
        return durations;
    }

    // The order of these members matters. Members are built in the order declared, and the sync
    // service is built from the other two, so it has to come last; it is then also the first to be
    // destroyed.
    corvanta::NetworkConnectivityService connectivity;
    DatabaseService database;
    corvanta::SyncService sync;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot with a companion named *_data runs
// once per row, with init before and cleanup after each row, while initTestCase runs once before
// them all. A failed QCOMPARE or QVERIFY returns from the function at once, so anything that must
// be undone belongs in cleanup or in a scope guard, not at the end of a case.
class TestApiService : public QObject
{
    Q_OBJECT

private:
    // Made anew for each case and row, so the recorded requests start empty and replies scripted
    // by one case cannot answer another.
    std::unique_ptr<FakeBackoffice> m_office;
    // One instance serves all cases. It reads the server address and the store from process-wide
    // settings, so a case can point it elsewhere without building another.
    ApiService m_api;
    // Holds everything the cases write. Each store uses a folder of its own below it, and the
    // whole tree is removed when the test object goes.
    QTemporaryDir m_dir;

    // Puts a minimal provisioning record into the cache that the calls take their tenant, branch
    // and device from. An id of 0 stands for one that is not set: the calls then leave the
    // matching parameter out.
    void setStore(qint64 tenant, qint64 branch, qint64 device)
    {
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", tenant}, {"branchId", branch}, {"device", {{"id", device}}}});
    }

private slots:
    void initTestCase()
    {
        // Set before any case runs, so that data paths worked out from the environment lie in the
        // temporary folder and not in the home of whoever runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // Short deadlines: a silent server is cut off in a fraction of a second.
        BackendHttp::setDurations({.requestDeadline = 400ms, .specialGroupsDeadline = 300ms});
        // Several cases compare the Authorization header with AppConfig::authToken(), so a token
        // has to be in place before the first of them.
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    // The server comes first because its port, and so its address, is known only once it is
    // listening; the address is then loaded as the API base. The ids 4, 7 and 3 reappear in the
    // expectations as X-Tenant "4", branch_id "7" and device_id "3".
    void init()
    {
        m_office = std::make_unique<FakeBackoffice>();
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        setStore(4, 7, 3);
    }

    // Runs after a failed case too. That matters for the byte limit: the cases that lower it
    // return early when a check fails, and the 1 MiB limit would then apply to the cases after
    // them.
    void cleanup()
    {
        platform::setMaxInputBytes(platform::kDefaultMaxInputBytes);
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // The expected order is the caller's, not the alphabetical one, which would put branch_id
    // first. In the value "a b+c&d" the space becomes %20, the plus %2B and the ampersand %26;
    // left as it is, the ampersand would end the value and start a parameter named d.
    void addressKeepsQueryOrderInFormEncoding()
    {
        const QUrl url = BackendHttp::address(QStringLiteral("http://127.0.0.1:1/api"),
            QStringLiteral("/kiosk/check-item-availability"),
            {{QStringLiteral("item_id"), QStringLiteral("a b+c&d")},
                {QStringLiteral("branch_id"), QStringLiteral("7")},
                {QStringLiteral("quantity"), QStringLiteral("2")}});
        QCOMPARE(url.toString(QUrl::FullyEncoded),
            QStringLiteral("http://127.0.0.1:1/api/kiosk/check-item-availability"
                           "?item_id=a%20b%2Bc%26d&branch_id=7&quantity=2"));
    }

    void commonHeadersAndStoreIds()
    {
        m_office->setJson(
            "GET", "/table/item-category", 200, {{"success", true}, {"data", Json::array()}});
        QVERIFY(kiosktest::waitFor(m_api.fetchCategories()).isEmpty());
        const auto request = m_office->requestsTo("/table/item-category").at(0);
        QCOMPARE(request.header("Content-Type"), std::optional<std::string>("application/json"));
        QCOMPARE(request.header("X-Tenant"), std::optional<std::string>("4"));
        QCOMPARE(request.header("x-api-key"), std::optional(AppConfig::apiKey().toStdString()));
        QCOMPARE(request.param("all_menus"), std::optional<std::string>("1"));
        QCOMPARE(request.param("branch_id"), std::optional<std::string>("7"));
        QCOMPARE(request.param("device_id"), std::optional<std::string>("3"));

        // Without a branch or device only "all_menus" goes out.
        setStore(0, 0, 0);
        // The list fetched above is still fresh, yet this call has to reach the server, or at(1)
        // below would have nothing to read. A list is therefore shared only between calls for the
        // same store.
        kiosktest::waitFor(m_api.fetchCategories());
        QCOMPARE(m_office->requestsTo("/table/item-category").at(1).params.size(), std::size_t(1));
    }

    // A page is asked for with per_page 100, so 100 entries mean that more may follow and fewer
    // mean the end, unless meta names the last page. The second number of a row is the exact count
    // of requests, which catches one page too many as well as one too few.
    void productPaging_data()
    {
        QTest::addColumn<QList<Json>>("pages"); // page bodies, in order
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("products");

        QTest::newRow("full page with last_page 1 stops") << QList<Json> {{{"success", true},
            {"data", items(1, 100)}, {"meta", {{"last_page", 1}}}}}
                                                          << 1 << 100;
        QTest::newRow("last_page as text stops too") << QList<Json> {{{"success", true},
            {"data", items(1, 100)}, {"meta", {{"last_page", "1"}}}}}
                                                     << 1 << 100;
        QTest::newRow("full page without meta asks again; an empty page ends") << QList<Json> {
            {{"success", true}, {"data", items(1, 100)}},
            {{"success", true}, {"data", Json::array()}}} << 2 << 100;
        // A server that ignores the page number would send full pages without end. A page that
        // brings nothing new is what stops the loop here, after two requests.
        QTest::newRow("a repeated page ends the loop, each item once") << QList<Json> {
            {{"success", true}, {"data", items(1, 100)}},
            {{"success", true}, {"data", items(1, 100)}}} << 2 << 100;
        QTest::newRow("a short page ends the loop")
            << QList<Json> {{{"success", true}, {"data", items(1, 100)}},
                   {{"success", true}, {"data", items(101, 150)}}}
            << 2 << 150;
        QTest::newRow("null data counts as empty")
            << QList<Json> {{{"success", true}, {"data", nullptr}}} << 1 << 0;
        // 99 items with an id and one without make a full page of 100, so page 2 is asked for.
        // Items without an id count as the same item, so the second one is dropped: 99 + 1 + 50
        // gives 150, not 151.
        Json page1 = items(1, 99);
        page1.push_back({{"name", "no id one"}});
        Json page2 = items(101, 150);
        page2.push_back({{"name", "no id two"}});
        QTest::newRow("items without id: only the first") << QList<Json> {
            {{"success", true}, {"data", page1}},
            {{"success", true}, {"data", page2}}} << 2 << 150;
    }

    // Queued replies are used up in order, one per request, so the first body answers page 1 and
    // the next page 2. The loop then checks that the pages were numbered from 1 without gaps and
    // that each request carried the same page size.
    void productPaging()
    {
        QFETCH(QList<Json>, pages);
        QFETCH(int, requests);
        QFETCH(int, products);
        for (const Json &page : pages)
            m_office->queueJson("GET", "/frontend/item", 200, page);
        const QList<Product> result = kiosktest::waitFor(m_api.fetchProducts());
        QCOMPARE(result.size(), products);
        const auto sent = m_office->requestsTo("/frontend/item");
        QCOMPARE(int(sent.size()), requests);
        for (int i = 0; i < requests; ++i) {
            QCOMPARE(sent[std::size_t(i)].param("page"), std::optional(std::to_string(i + 1)));
            QCOMPARE(sent[std::size_t(i)].param("per_page"), std::optional<std::string>("100"));
            QCOMPARE(sent[std::size_t(i)].param("paginate"), std::optional<std::string>("1"));
        }
    }

    // Once the first page has named the last one, the pages keep being asked for and read
    // while the event loop is held up (as when the first screens are built): the loop then
    // finds them all in.
    void pagesKeepComingWhileTheEventLoopIsBusy()
    {
        static constexpr int kPages = 12;
        // Shared between the test and the server's handler, which has to run on another thread: it
        // answers while the test's thread is kept from its event loop. The flag is read and set
        // under the lock, and the shared pointer keeps the struct alive for as long as the handler
        // holds it.
        struct Hold
        {
            std::mutex lock;
            std::condition_variable changed;
            bool loopHeld = false;
        };
        auto hold = std::make_shared<Hold>();
        m_office->setHandler("GET", "/frontend/item", [hold](const kiosktest::RecordedRequest &r) {
            const int page = std::stoi(r.param("page").value_or("1"));
            if (page > 1) { // answered only once the loop is held (or after a while)
                std::unique_lock lock(hold->lock);
                // The condition is tested before waiting and after each wake-up, so a notification
                // sent before a handler gets here is not lost. The five seconds keep the server
                // from hanging if the test stops before it sets the flag.
                hold->changed.wait_for(lock, 5s, [&] { return hold->loopHeld; });
            }
            return FakeBackoffice::json(200,
                Json {{"success", true}, {"data", items((page - 1) * 100 + 1, page * 100)},
                    {"meta", {{"last_page", kPages}}}});
        });
        auto fetching = m_api.fetchProducts();
        // Runs the event loop until a second request is seen. Page 1 has then been answered and
        // read, since its meta is what allows the later pages to be asked for, and the pages after
        // it are held back by the handler.
        QTRY_VERIFY(m_office->requestsTo("/frontend/item").size() >= 2);
        {
            std::lock_guard lock(hold->lock);
            hold->loopHeld = true;
        }
        hold->changed.notify_all();
        // The loop takes no events until every page has been asked for, or for long.
        QDeadlineTimer held(10s);
        // Spins without handling events, so a request that turns up during this loop cannot have
        // been started by this thread's event loop. If the download depended on that loop the
        // count would stay below 12, and the deadline of ten seconds ends the wait with the
        // comparison below failing.
        while (m_office->requestsTo("/frontend/item").size() < std::size_t(kPages)
            && !held.hasExpired())
            QThread::yieldCurrentThread();
        QCOMPARE(int(m_office->requestsTo("/frontend/item").size()), kPages);
        const QList<Product> products = kiosktest::waitFor(std::move(fetching));
        QCOMPARE(products.size(), kPages * 100);
    }

    // Pages after the first are asked for as earlier ones come back, whichever page is still
    // awaited: a slow page holds up neither the requests behind it (at most four at once) nor,
    // up to two rounds ahead, the pages after it. The list keeps page order.
    void pagesAreAskedForAsEarlierOnesComeBack()
    {
        static constexpr int kPages = 12;
        // Page 2 is held for longer than this case's short deadline allows.
        BackendHttp::setDurations({.requestDeadline = 10s, .specialGroupsDeadline = 300ms});
        // Deadlines are process-wide and set once in initTestCase, and cleanup does not touch
        // them. The guard restores the short ones even when a check below returns early.
        const auto shortDeadlines = qScopeGuard([] {
            BackendHttp::setDurations({.requestDeadline = 400ms, .specialGroupsDeadline = 300ms});
        });
        // Written by handlers that run at the same time, so each change is made under the lock.
        // `running` counts handlers between their start and their reply, and `mostRunning` keeps
        // the highest value it reached.
        struct Seen
        {
            std::mutex lock;
            std::condition_variable changed;
            int running = 0;
            int mostRunning = 0;
            std::set<int> asked;
            std::set<int> askedWhileHeld; // the pages asked for before page 2 was answered
        };
        auto seen = std::make_shared<Seen>();
        m_office->setHandler("GET", "/frontend/item", [seen](const kiosktest::RecordedRequest &r) {
            const int page = std::stoi(r.param("page").value_or("1"));
            std::unique_lock lock(seen->lock);
            ++seen->running;
            seen->mostRunning = std::max(seen->mostRunning, seen->running);
            seen->asked.insert(page);
            // Page 2's handler waits on this condition for the number of pages asked for, so each
            // arrival has to wake it; without this it would sleep until its five seconds ran out.
            seen->changed.notify_all();
            if (page == 2) {
                // Held until the pages up to two rounds ahead have all been asked for (or a
                // while); page 10 is asked for only once this page has been taken.
                seen->changed.wait_for(lock, 5s, [&] { return seen->asked.size() >= 9; });
                // Copied under the lock before this reply goes out. Once page 2 is answered the
                // window moves on and page 10 may be added to `asked` at any moment.
                seen->askedWhileHeld = seen->asked;
            }
            // Lowered before the reply is sent, so a request the client starts in answer to it is
            // not counted together with the one that made room for it.
            --seen->running;
            lock.unlock();
            return FakeBackoffice::json(200,
                {{"success", true}, {"data", items((page - 1) * 100 + 1, page * 100)},
                    {"meta", {{"last_page", kPages}}}});
        });

        const QList<Product> products = kiosktest::waitFor(m_api.fetchProducts());
        QCOMPARE(products.size(), kPages * 100);
        // The count alone would not show a page taken twice in place of another; 1200 different
        // ids do.
        QSet<QString> ids;
        for (const Product &product : products)
            ids.insert(product.id);
        QCOMPARE(ids.size(), kPages * 100);
        // While page 2 was held, pages 3 to 9 were asked for, and none after them.
        QCOMPARE(seen->askedWhileHeld, (std::set<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY2(seen->mostRunning <= 4, qPrintable(QString::number(seen->mostRunning)));
        QCOMPARE(int(m_office->requestsTo("/frontend/item").size()), kPages);
    }

    // The names are compared by the value of their characters, without regard to language or case:
    // A is 65, Z 90, a 97, b 98 and É 201. So "Zed" comes before "apple", and "Éclair" comes last
    // instead of next to the E's.
    void productsSortByCodeUnits()
    {
        m_office->setJson("GET", "/frontend/item", 200,
            {{"success", true},
                {"data",
                    {{{"id", 1}, {"name", "banana"}}, {{"id", 2}, {"name", "Apple"}},
                        {{"id", 3}, {"name", "apple"}}, {{"id", 4}, {"name", "Zed"}},
                        {{"id", 5}, {"name", "Éclair"}}}}});
        QStringList names;
        for (const Product &product : kiosktest::waitFor(m_api.fetchProducts()))
            names << product.name;
        QCOMPARE(
            names, QStringList({"Apple", "Zed", "apple", "banana", QString::fromUtf8("Éclair")}));
    }

    // The error column is a part of the message that has to appear in it. It is empty where only
    // the failure itself matters, as for the body that is not JSON.
    void productsFailures_data()
    {
        QTest::addColumn<QList<ScriptedReply>>("pages");
        QTest::addColumn<QString>("error");
        const auto full = FakeBackoffice::json(200, {{"success", true}, {"data", items(1, 100)}});
        const auto second
            = FakeBackoffice::json(200, {{"success", true}, {"data", items(101, 200)}});
        // Neither of the first two pages names a last page and both are full, so the third is
        // asked for. Its failure discards the 200 items already received.
        QTest::newRow("500 on page 3")
            << QList<ScriptedReply> {full, second, FakeBackoffice::json(500, {})}
            << QStringLiteral("Failed to load products (page 3, HTTP 500)");
        QTest::newRow("data of the wrong kind") << QList<ScriptedReply> {FakeBackoffice::json(
            200, {{"success", true}, {"data", {{"a", 1}}}})}
                                                << QStringLiteral("data");
        QTest::newRow("an element that is no map") << QList<ScriptedReply> {FakeBackoffice::json(
            200, {{"success", true}, {"data", {1, 2}}})}
                                                   << QStringLiteral("item");
        ScriptedReply html = raw(200, "<html>oops</html>", "text/html");
        QTest::newRow("a body that is not JSON") << QList<ScriptedReply> {html} << QString();
        // The text before the brackets is 24 bytes long and leaves three levels open: the object,
        // its list and the item. The 510th bracket, byte 534 counted from 1, opens level 513, and
        // there the reader gives up. The refusal has to come from such a limit, because a reader
        // that follows 100,000 levels by recursion may exhaust the stack.
        const std::string deep = R"({"data":[{"id":1,"name":)" + std::string(100'000, '[')
            + std::string(100'000, ']') + "}]}";
        QTest::newRow("a body nested 100,000 levels")
            << QList<ScriptedReply> {raw(200, deep, "application/json")}
            << QStringLiteral("format error: not valid JSON (byte %1)").arg(24 + 510);
        // A reply that is not a success, or pages that contradict their own last page, never
        // stand for the menu: the stored one would be replaced by nothing or by a part.
        QTest::newRow("page 1 not a success")
            << QList<ScriptedReply> {raw(200, R"({"success":false,"data":[]})")}
            << QStringLiteral("Failed to load products (page 1: the reply is not a success)");
        QTest::newRow("page 1 without success")
            << QList<ScriptedReply> {raw(200, R"({"data":[]})")}
            << QStringLiteral("Failed to load products (page 1: the reply is not a success)");
        // Page 1 is full and announces 50 pages, so an empty page 2 contradicts it. Taken as the
        // usual end of the list, it would leave a menu of 100 items that looks complete.
        QTest::newRow("page 2 empty before the last page")
            << QList<ScriptedReply> {FakeBackoffice::json(200,
                                         {{"success", true}, {"data", items(1, 100)},
                                             {"meta", {{"last_page", 50}}}}),
                   raw(200, R"({"success":true,"data":[],"meta":{"last_page":50}})")}
            << QStringLiteral("page 2 holds 0 items, but the last page is 50");
        // The NUL is added as a character of its own, because a string literal converted as a C
        // string would end there. The JSON before it is 11 bytes long, so the error names byte 12:
        // the text after the NUL is seen and not cut off as the end of the body.
        const std::string afterNul = std::string(R"({"data":[]})") + '\0' + "garbage";
        QTest::newRow("a body with garbage after a NUL")
            << QList<ScriptedReply> {raw(200, afterNul, "application/json")}
            << QStringLiteral("format error: not valid JSON (byte 12)");
    }

    void productsFailures()
    {
        QFETCH(QList<ScriptedReply>, pages);
        QFETCH(QString, error);
        // Each reply goes to its own page, whatever order the pages fetched together arrive
        // in; a page past the script is not found.
        m_office->setHandler("GET", "/frontend/item", [pages](const kiosktest::RecordedRequest &r) {
            // A request without a page number becomes page 0, which lies outside the script and so
            // gets the 404, like a page past its end.
            const std::optional<std::string> asked = r.param("page");
            const qsizetype page = asked ? QByteArray::fromStdString(*asked).toLongLong() : 0;
            if (page >= 1 && page <= pages.size())
                return pages.at(page - 1);
            return FakeBackoffice::json(404, {{"message", "no such page"}});
        });
        const QString raised = errorOf(m_api.fetchProducts());
        QVERIFY2(raised != QStringLiteral("<no error>"), qPrintable(raised));
        QVERIFY2(raised.contains(error), qPrintable(raised));
        // Pages outlined first fail the same way, whether at once or once they are read.
        ApiService::forgetSharedDownloads();
        // The eager call above gives the message and this one has to match it in full, so both
        // ways of reading must agree on which page or item is to blame and not merely fail.
        QCOMPARE(errorOf(readWhenAsked(m_api)), raised);
    }

    // Pages outlined as they come and read when asked: the same signature, count and list as
    // pages read as they come; every copy shares one reading. A list whose pages do not read
    // fails when asked for, as the download read as it came fails, and is not handed on.
    void pagesReadWhenAskedGiveTheSameList()
    {
        // The handler holds the same object, so a change made below shows in the next download
        // without a new handler. Item 8, at index 7, gets a name that sorts behind every "Item
        // ...", so a correct sort puts it last although it came early.
        auto first = std::make_shared<Json>(items(1, 100));
        (*first)[7]["name"] = "Zucchini";
        m_office->setHandler("GET", "/frontend/item", [first](const kiosktest::RecordedRequest &r) {
            const bool one = r.param("page") == std::optional<std::string>("1");
            // The second page repeats five items of the first.
            return FakeBackoffice::json(200,
                {{"success", true}, {"data", one ? *first : items(96, 104)},
                    {"meta", {{"last_page", 2}}}});
        });
        // Counts pages, not downloads: a download of this two-page menu adds 2.
        const auto asked = [this] {
            return int(m_office->requestsTo("/frontend/item").size());
        };
        const auto identity = StoreInfoManager::storeIdentity();
        const ApiService::ProductList eager = kiosktest::waitFor(m_api.fetchProductList());
        QVERIFY(eager.isRead());
        ApiService::forgetSharedDownloads();
        const ApiService::ProductList outlined = kiosktest::waitFor(
            m_api.fetchProductList(identity, ApiService::MenuReading::whenAsked));
        QVERIFY(!outlined.isRead());
        QCOMPARE(outlined.signature, eager.signature);
        // 100 items and the nine of 96 to 104 have five in common, so 104 remain. The outlined
        // list knows this before a product has been made, so the outline has to find the ids and
        // drop the repeats by itself.
        QCOMPARE(outlined.count, 104);
        QCOMPARE(eager.count, 104);
        // A call within the freshness window takes the same list, still unread.
        const ApiService::ProductList shared = kiosktest::waitFor(m_api.fetchProductList());
        QVERIFY(!shared.isRead());
        // Two pages for the eager download and two for the outlined one; the shared call added
        // none.
        QCOMPARE(asked(), 4);

        const QList<Product> expected = kiosktest::waitFor(eager.products());
        // Both readings are started before either is waited for, so the second meets the first
        // while it may still be under way.
        auto reading = outlined.products();
        auto readingAgain = shared.products();
        const QList<Product> read = kiosktest::waitFor(std::move(reading));
        const QList<Product> readAgain = kiosktest::waitFor(std::move(readingAgain));
        QVERIFY(outlined.isRead() && shared.isRead());
        QCOMPARE(idsOf(read), idsOf(expected));
        QCOMPARE(read.last().name, QStringLiteral("Zucchini"));
        for (qsizetype i = 0; i < read.size(); ++i)
            QVERIFY(read[i] == expected[i]);
        // Equal pointers mean that both results refer to the same QList data. Two separate
        // readings could give equal lists, but not the same storage.
        QCOMPARE(readAgain.constData(), read.constData());

        // An item of the wrong kind: the outline passes it, the reading refuses it.
        (*first)[3]["name"] = 5;
        ApiService::forgetSharedDownloads();
        const QString raised = errorOf(m_api.fetchProducts());
        QVERIFY2(raised.contains(QStringLiteral("name")), qPrintable(raised));
        ApiService::forgetSharedDownloads();
        const ApiService::ProductList failing = kiosktest::waitFor(
            m_api.fetchProductList(identity, ApiService::MenuReading::whenAsked));
        // Asked twice on purpose: a reading that failed gives the same error again, and not an
        // empty list the second time.
        QCOMPARE(errorOf(failing.products()), raised);
        QCOMPARE(errorOf(failing.products()), raised);
        // The failed list is still recent and nothing is forgotten here, so a call that took it
        // over would ask for nothing. The two new requests, one per page, show that a list whose
        // reading failed is dropped from the shared downloads.
        const int before = asked();
        QCOMPARE(errorOf(m_api.fetchProducts()), raised);
        QCOMPARE(asked(), before + 2);
    }

    // The same word in two encodings: é is the two bytes c3 a9 in UTF-8 and the single byte e9 in
    // Latin-1. Read with the wrong one, either reply would give another name.
    void charsetOfTheReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("no charset: UTF-8")
            << QByteArray("{\"success\":true,\"data\":[{\"id\":1,\"name\":\"Caf\xc3\xa9\"}]}")
            << QStringLiteral("application/json");
        QTest::newRow("latin-1 named")
            << QByteArray("{\"success\":true,\"data\":[{\"id\":1,\"name\":\"Caf\xe9\"}]}")
            << QStringLiteral("application/json; charset=ISO-8859-1");
    }

    void charsetOfTheReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        m_office->setReply(
            "GET", "/table/item-category", raw(200, body.toStdString(), contentType.toStdString()));
        const auto categories = kiosktest::waitFor(m_api.fetchCategories());
        QCOMPARE(categories.at(0).name, QString::fromUtf8("Café"));
    }

    // A reply's bytes reach the readers as they came when they are the UTF-8 the text would
    // give; otherwise through the text, as before.
    void replyBytesForTheReaders_data()
    {
        // The last column tells whether the body can be passed on without a copy. A lone e9 byte
        // is not valid UTF-8 and a leading byte order mark is not part of the text, so both go
        // through the text even though no other charset is named.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("asReceived");
        QTest::newRow("UTF-8, no charset")
            << QByteArray("{\"name\":\"Caf\xc3\xa9\"}") << QByteArray("application/json") << true;
        QTest::newRow("UTF-8 named") << QByteArray("{\"name\":\"Caf\xc3\xa9\"}")
                                     << QByteArray("application/json; charset=utf-8") << true;
        QTest::newRow("latin-1 named")
            << QByteArray("{\"name\":\"Caf\xe9\"}")
            << QByteArray("application/json; charset=ISO-8859-1") << false;
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"name\":\"Caf\xe9\"}") << QByteArray("application/json") << false;
        QTest::newRow("byte order mark")
            << QByteArray("\xef\xbb\xbf{}") << QByteArray("application/json") << false;
    }

    void replyBytesForTheReaders()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, asReceived);
        // The reply is filled in by hand; no server takes part in this case.
        corvanta::BackendReply reply;
        reply.status = 200;
        reply.body = body;
        reply.contentType = contentType;
        QCOMPARE(reply.utf8(), reply.text().toUtf8());
        // Equal pointers mean the bytes were handed on without a copy, as QList and QByteArray
        // share their data until it is changed. The line before requires the content to be the
        // same whichever way was taken.
        QCOMPARE(reply.utf8().constData() == reply.body.constData(), asReceived);
    }

    // These calls report failure by throwing. The message is what a caller can show, so the table
    // pins it: for an order it holds the server's own body, while the others name the call that
    // failed. An empty text accepts any message.
    void raisingCallsFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("categories 500") << "categories" << 500 << "{}"
                                        << "Failed to load categories";
        QTest::newRow("categories not a success")
            << "categories" << 200 << R"({"success":false,"data":[]})"
            << "Failed to load categories (the reply is not a success)";
        QTest::newRow("categories without success")
            << "categories" << 200 << R"({"data":[{"id":1,"name":"Tea"}]})"
            << "Failed to load categories (the reply is not a success)";
        QTest::newRow("settings 401") << "settings" << 401 << "{}"
                                      << "Failed to load settings";
        QTest::newRow("settings without data") << "settings" << 200 << "{}"
                                               << "data";
        QTest::newRow("settings not JSON") << "settings" << 200 << "nope"
                                           << "";
        QTest::newRow("order 422 carries the body")
            << "order" << 422 << "{\"message\":\"Table closed\"}"
            << "{\"message\":\"Table closed\"}";
        QTest::newRow("order details 404") << "details" << 404 << "{}"
                                           << "Failed to get order details: 404";
    }

    void raisingCallsFail()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, error);
        // The same reply is set for all four paths and only the one named by the row is called, so
        // a row needs no path of its own.
        const ScriptedReply reply = raw(status, body.toStdString());
        m_office->setReply("GET", "/table/item-category", reply);
        m_office->setReply("GET", "/frontend/setting", reply);
        m_office->setReply("POST", "/kiosk/order", reply);
        m_office->setReply("GET", "/kiosk/order/9", reply);
        QString raised;
        if (call == "categories")
            raised = errorOf(m_api.fetchCategories());
        else if (call == "settings")
            raised = errorOf(m_api.fetchSettings());
        else if (call == "order")
            raised = errorOf(m_api.placeDiningOrder(Json {{"items", Json::array()}}));
        else
            raised = errorOf(m_api.getOrderDetails(9));
        QVERIFY2(raised != QStringLiteral("<no error>"), qPrintable(raised));
        QVERIFY2(raised.contains(error), qPrintable(raised));
    }

    void ordersAndBills()
    {
        m_office->setJson("POST", "/kiosk/order", 201,
            {{"data", {{"id", 55}, {"order_serial_no", "K-55"}, {"message", "ok"}}}});
        const Json order {{"items", {{{"id", 1}, {"qty", 2}}}}, {"total", 250.0}};
        const auto placed = kiosktest::waitFor(m_api.placeDiningOrder(order));
        QCOMPARE(placed.id, std::optional<qint64>(55));
        QCOMPARE(placed.orderSerialNo, QStringLiteral("K-55"));
        // The order is compared as a whole, so a key added, dropped or renamed on the way to the
        // server would show here.
        QCOMPARE(parsedBody(m_office->requestsTo("/kiosk/order").at(0)), order);

        // The details may come bare or wrapped in "data"; both give the caller the order object
        // itself.
        m_office->setJson("GET", "/kiosk/order/7", 200, {{"id", 7}});
        QCOMPARE(kiosktest::waitFor(m_api.getOrderDetails(7)), Json({{"id", 7}}));
        m_office->setJson("GET", "/kiosk/order/8", 200, {{"data", {{"id", 8}}}});
        QCOMPARE(kiosktest::waitFor(m_api.getOrderDetails(8)), Json({{"id", 8}}));

        // Success depends on the exact status: a 201 gives false and a 200 gives true, although
        // both lie in the 2xx range and placing an order above accepts 201.
        m_office->setJson("POST", "/kiosk/order/7/send-bill", 201, {});
        QCOMPARE(kiosktest::waitFor(m_api.sendEBill(7)), false);
        m_office->setJson("POST", "/kiosk/order/7/send-bill", 200, {});
        QCOMPARE(kiosktest::waitFor(m_api.sendEBill(7)), true);
    }

    void menusSettingsAndBranch()
    {
        m_office->setJson("GET", "/admin/outlet-menu/eligible", 200,
            Json::parse(
                R"({"success": true, "data": [{"id": 2, "name": "Lunch", "item_ids": [1, 2]}]})"));
        const auto windows = kiosktest::waitFor(m_api.fetchEligibleOutletMenus());
        QVERIFY(windows.has_value());
        QCOMPARE(windows->at(0).itemIds, QList<qint64>({1, 2}));
        // An empty optional is how this call reports failure, without throwing. Callers can so
        // tell "no answer" from an answer with no menus. One entry without an id is enough to
        // refuse the whole reply.
        m_office->setJson("GET", "/admin/outlet-menu/eligible", 200, {{"success", false}});
        QVERIFY(!kiosktest::waitFor(m_api.fetchEligibleOutletMenus()).has_value());
        m_office->setJson("GET", "/admin/outlet-menu/eligible", 200,
            {{"success", true}, {"data", {{{"name", "no id"}}}}});
        QVERIFY(!kiosktest::waitFor(m_api.fetchEligibleOutletMenus()).has_value());

        m_office->setJson("GET", "/frontend/setting", 200,
            {{"data", {{"company_name", "Sample"}, {"site_default_currency_symbol", "$"}}}});
        QCOMPARE(kiosktest::waitFor(m_api.fetchSettings()).companyName, QStringLiteral("Sample"));
        // Fetching the settings also passes the currency symbol on to AppConfig. The check is
        // repeated while the event loop runs, so it holds even if the symbol is stored after the
        // call has returned.
        QTRY_COMPARE(AppConfig::currencySymbol(), QStringLiteral("$"));

        m_office->setJson(
            "GET", "/frontend/branch/show/7", 200, {{"data", {{"id", 7}, {"name", "Harbour"}}}});
        QCOMPARE(kiosktest::waitFor(m_api.fetchBranchById(7))->name, QStringLiteral("Harbour"));
        // No reply is scripted for branch 8, so the server answers 404 and the call gives no
        // branch instead of throwing.
        QVERIFY(!kiosktest::waitFor(m_api.fetchBranchById(8)).has_value()); // 404
        m_office->setJson("GET", "/frontend/branch/show/7", 200, {{"data", {{"tenant", 3}}}});
        ApiService::forgetSharedDownloads(); // the changed reply, not the fresh branch
        QVERIFY(!kiosktest::waitFor(m_api.fetchBranchById(7)).has_value());
    }

    void responseCalls()
    {
        m_office->setJson("GET", "/pos/kitchens", 200, {{"data", {{{"id", 1}}}}});
        auto kitchens = kiosktest::waitFor(m_api.getKitchens());
        QVERIFY(kitchens.success);
        QCOMPARE(kitchens.message, QStringLiteral("Kitchens fetched successfully"));
        // The content of "data" is taken out of its wrapper. Where a reply has no such key, as in
        // the next one, the whole body becomes the data.
        QCOMPARE(*kitchens.data, Json({{{"id", 1}}}));
        const auto request = m_office->requestsTo("/pos/kitchens").at(0);
        QCOMPARE(request.param("status"), std::optional<std::string>("5"));
        QCOMPARE(request.header("Authorization"),
            std::optional(("Bearer " + AppConfig::authToken()).toStdString()));
        m_office->setJson("GET", "/pos/kitchens", 200, {{"kitchens", 2}});
        QCOMPARE(*kiosktest::waitFor(m_api.getKitchens()).data, Json({{"kitchens", 2}}));
        // These calls return an ApiResponse for every outcome checked here. A status that is an
        // error and a body that cannot be parsed give different messages: the first names the
        // call, the second says "Network error occurred" even though the status was 200.
        m_office->setJson("GET", "/pos/kitchens", 503, {});
        kitchens = kiosktest::waitFor(m_api.getKitchens());
        QCOMPARE(kitchens, ApiResponse::failure(QStringLiteral("Failed to fetch kitchens")));

        m_office->setJson("GET", "/admin/setting/branding", 200, {{"data", {{"color", "red"}}}});
        auto branding = kiosktest::waitFor(m_api.fetchBrandingSettings());
        QCOMPARE(branding.message, QStringLiteral("Branding settings fetched"));
        m_office->setReply("GET", "/admin/setting/branding", raw(200, "<html>"));
        branding = kiosktest::waitFor(m_api.fetchBrandingSettings());
        QCOMPARE(branding, ApiResponse::failure(QStringLiteral("Network error occurred")));
    }

    // The message column holds the start of the expected text. A body that parses is passed on as
    // data even when the call failed, so that a caller can look at the server's reason; a body
    // that does not parse, or whose "success" is no boolean, leaves no data.
    void qrCalls_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("ok") << 200 << R"({"success":true,"data":{"qr":"x"}})" << true
                            << "QR Code generated successfully" << true;
        // The status outweighs the body here: "success" is true in the reply, but a 400 makes the
        // response a failure that keeps the server's message.
        QTest::newRow("400 already paid")
            << 400 << R"({"success":true,"message":"Order already paid"})" << false
            << "Order already paid" << true;
        QTest::newRow("missing success") << 200 << R"({"message":"hm"})" << false << "hm" << true;
        QTest::newRow("success of the wrong kind")
            << 200 << R"({"success":"yes"})" << false << "Network error occurred: " << false;
        QTest::newRow("not JSON") << 502 << "Bad gateway" << false
                                  << "Network error occurred: " << false;
    }

    void qrCalls()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        m_office->setReply(
            "POST", "/kiosk/payment/generate-qrcode/A1", raw(status, body.toStdString()));
        m_office->setReply(
            "GET", "/kiosk/payment/qrcode-status/A1", raw(status, body.toStdString()));
        for (const ApiResponse &response : {kiosktest::waitFor(m_api.generateQrCode("A1")),
                 kiosktest::waitFor(m_api.checkQrCodeStatus("A1"))}) {
            QCOMPARE(response.success, success);
            // The two calls differ in their own success text, so for a row that expects the text
            // starting with "QR" the status call's wording is accepted too. Messages taken from
            // the server are the same for both.
            QVERIFY2(response.message.startsWith(message)
                    || (message.startsWith("QR")
                        && response.message == "Status checked successfully"),
                qPrintable(response.message));
            QCOMPARE(response.data.has_value(), hasData);
            if (hasData)
                QCOMPARE(*response.data, Json::parse(body.toStdString()));
        }
    }

    void inventoryCheck()
    {
        const std::string path = "/kiosk/check-item-availability";
        m_office->setJson(
            "POST", path, 200, {{"available", true}, {"available_quantity", "4.000"}});
        Json result = kiosktest::waitFor(m_api.checkInventoryAvailability(7, "12", 2));
        const auto posted = m_office->requestsTo(path).at(0);
        // Compared as text, so the order of the keys and the types are fixed too: the item id
        // travels as a string, the branch and the quantity as numbers.
        QCOMPARE(posted.body, std::string(R"({"item_id":"12","branch_id":7,"quantity":2})"));
        QCOMPARE(posted.header("X-Requested-With"), std::optional<std::string>("XMLHttpRequest"));
        // The server sent two fields; the rest are the call's own. Missing fields get set values:
        // is_tracked false, requested_quantity 0 (not the 2 that was asked for), a standard
        // message and an empty item. The quantity stays the text "4.000" and is not converted.
        QCOMPARE(result,
            Json({{"success", true}, {"status_code", 200},
                {"url", (m_office->baseUrl() + QString::fromStdString(path)).toStdString()},
                {"response_body", R"({"available":true,"available_quantity":"4.000"})"},
                {"available", true}, {"is_tracked", false}, {"available_quantity", "4.000"},
                {"requested_quantity", 0}, {"message", "Item availability check completed"},
                {"item", Json::object()}}));

        // 419: the same check once more as a GET.
        m_office->queueJson("POST", path, 419, {{"message", "Page expired"}});
        m_office->setJson("GET", path, 200, {{"available", false}});
        result = kiosktest::waitFor(m_api.checkInventoryAvailability(7, "12", 2));
        QCOMPARE(result["available"], Json(false));
        QCOMPARE(result["success"], Json(true));
        const auto get = m_office->requestsTo(path).back();
        QCOMPARE(get.method, std::string("GET"));
        QCOMPARE(get.param("item_id"), std::optional<std::string>("12"));
        QCOMPARE(get.param("quantity"), std::optional<std::string>("2"));
        QCOMPARE(get.header("X-Requested-With"), std::optional<std::string>("XMLHttpRequest"));
    }

    // Where the server answered with an error status, the result carries that status and the body
    // as received, with the server's message if it is text. A 200 whose body is a list fails while
    // it is being read, so the result has an error text but no status.
    void inventoryCheckFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasStatus");
        QTest::newRow("422 with a message") << 422 << R"({"message":"Out of stock"})"
                                            << "Error (422): Out of stock" << true;
        QTest::newRow("500 html") << 500 << "<html>boom</html>"
                                  << "Error (500): Failed to check item availability" << true;
        QTest::newRow("message not text")
            << 400 << R"({"message":5})"
            << "Error (400): Failed to check item availability" << true;
        QTest::newRow("200 not a map") << 200 << "[1]"
                                       << "Error: " << false;
    }

    void inventoryCheckFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        QFETCH(bool, hasStatus);
        m_office->setReply(
            "POST", "/kiosk/check-item-availability", raw(status, body.toStdString()));
        const Json result = kiosktest::waitFor(m_api.checkInventoryAvailability(7, "12", 1));
        QCOMPARE(result["success"], Json(false));
        QCOMPARE(result["available"], Json(false));
        QVERIFY2(core::json::toQString(result["message"]).startsWith(message),
            qPrintable(core::json::dump(result)));
        QCOMPARE(result["status_code"].is_null(), !hasStatus);
        if (hasStatus)
            QCOMPARE(result["response_body"], Json(body.toStdString()));
    }

    void paymentUpdate()
    {
        const std::string path = "/frontend/customer/order/payment-update";
        m_office->setJson("POST", path, 200, {{"data", {{"ok", 1}}}});
        Json result = kiosktest::waitFor(
            m_api.updatePaymentStatus(Json {11, 12}, "upi", "success", "TX9", 250));
        const auto sent = m_office->requestsTo(path).at(0);
        // The amount was passed as the integer 250 and goes out as 250.0, so the call sends it as
        // a floating-point number. The order ids are passed through as the list they came in.
        QCOMPARE(sent.body,
            std::string(R"({"order_ids":[11,12],"payment_status":"success","transaction_no":"TX9",)"
                        R"("amount":250.0,"payment_method":"upi"})"));
        // This call authorizes itself with AppConfig::paymentUpdateToken(), not with the token
        // that the kitchens call sends.
        QCOMPARE(sent.header("Authorization"),
            std::optional(("Bearer " + AppConfig::paymentUpdateToken()).toStdString()));
        // The reply held no "applied" field, which counts as applied. The next reply sets it to
        // false: the call still succeeded, but the payment was not taken over, so callers have to
        // look at both fields.
        QCOMPARE(result["success"], Json(true));
        QCOMPARE(result["applied"], Json(true));
        QCOMPARE(result["message"], Json("Payment updated successfully"));
        QCOMPARE(result["data"], Json({{"ok", 1}}));

        m_office->setJson("POST", path, 201, {{"applied", false}});
        result = kiosktest::waitFor(m_api.updatePaymentStatus(Json {1}, "card", "failed", "", 1.5));
        QCOMPARE(result["success"], Json(true));
        QCOMPARE(result["applied"], Json(false));

        // An error page that is no JSON still gives a full result: a fixed object stands in for
        // the parsed error, and the text received is kept in raw_response.
        m_office->setReply("POST", path, raw(500, "<html>"));
        result = kiosktest::waitFor(m_api.updatePaymentStatus(Json {1}, "card", "failed", "", 1));
        QCOMPARE(result["success"], Json(false));
        QCOMPARE(result["message"], Json("Failed to update payment status"));
        QCOMPARE(result["error_data"], Json({{"error", "Failed to parse response JSON"}}));
        QCOMPARE(result["raw_response"], Json("<html>"));
    }

    // A server that accepts the connection and never answers is cut off at the deadline, and
    // each call then gives its own failure outcome.
    void silentServerMeetsTheDeadline()
    {
        // A reply marked as hanging takes the request and sends nothing back, so only the client's
        // own deadline can end the call. It is set for GET and POST alike, which spares the list
        // of paths from saying which method each call uses.
        ScriptedReply hang;
        hang.hang = true;
        for (const char *path :
            {"/pos/kitchens", "/table/item-category", "/kiosk/order/5/send-bill",
                "/frontend/customer/order/payment-update", "/kiosk/check-item-availability"}) {
            m_office->setReply("GET", path, hang);
            m_office->setReply("POST", path, hang);
        }
        QElapsedTimer timer;
        timer.start();
        const ApiResponse kitchens = kiosktest::waitFor(m_api.getKitchens(), 5s);
        QVERIFY(!kitchens.success);
        QVERIFY2(
            kitchens.message.startsWith("Network error occurred: "), qPrintable(kitchens.message));
        QVERIFY(kitchens.message.contains("within 400 ms"));
        QVERIFY_THROWS_EXCEPTION(
            corvanta::BackendNetworkError, kiosktest::waitFor(m_api.fetchCategories(), 5s));
        QCOMPARE(kiosktest::waitFor(m_api.sendEBill(5), 5s), false);
        Json result
            = kiosktest::waitFor(m_api.updatePaymentStatus(Json {1}, "card", "success", "", 1), 5s);
        QVERIFY(core::json::toQString(result["message"]).startsWith("Network error: "));
        QVERIFY(result.contains("stack_trace"));
        result = kiosktest::waitFor(m_api.checkInventoryAvailability(7, "1", 1), 5s);
        QVERIFY(core::json::toQString(result["message"]).startsWith("Error: "));
        // Five calls one after another at 400 ms each take about 2 seconds. The bound of 4 leaves
        // room for a slow machine, yet fails if a call waits much longer than its deadline.
        QVERIFY(timer.elapsed() < 4000);
    }

    // The calls share one client: one connection carries request after request.
    void callsReuseTheirConnection()
    {
        BarePeer peer(R"({"success": true, "data": []})");
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + peer.baseUrl());
        for (int call = 0; call < 3; ++call)
            QVERIFY(kiosktest::waitFor(m_api.fetchCategories(), 5s).isEmpty());
        QCOMPARE(peer.connections(), 1);
    }

    void oversizedRepliesAreRefusedUnread_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, streamed") << false;
    }

    // A reply past the installation's byte limit is cut off and refused before it is parsed;
    // a hundred megabytes used to be read whole and parsed.
    void oversizedRepliesAreRefusedUnread()
    {
        QFETCH(bool, announced);
        // One mebibyte, 1,048,576 bytes, which is the number the message below has to name.
        constexpr qint64 limit = 1024 * 1024;
        constexpr qint64 hundredMegabytes = 100'000'000;
        platform::setMaxInputBytes(limit);
        std::unique_ptr<BarePeer> peer;
        if (announced) {
            // Valid JSON with blanks inside its list: 29 bytes of text around exactly the limit,
            // so it is 29 bytes too long. Nothing but its size can be the reason for the refusal,
            // and the same body passes at the end under the normal limit.
            QByteArray body = R"({"success": true, "data": [)" + QByteArray(limit, ' ') + "]}";
            m_office->setReply("GET", "/table/item-category", raw(200, body.toStdString()));
        } else {
            peer = std::make_unique<BarePeer>(QByteArray(), hundredMegabytes);
            platform::DotEnv::instance().loadFromString(
                QStringLiteral("API_BASE_URL=") + peer->baseUrl());
        }
        try {
            kiosktest::waitFor(m_api.fetchCategories(), 20s);
            QFAIL("an oversized reply was accepted");
        } catch (const corvanta::ReplyTooLargeError &error) {
            QVERIFY2(
                QString::fromUtf8(error.what()).contains(QStringLiteral("larger than 1048576")),
                error.what());
        }
        // The kiosk stopped reading long before the end.
        if (peer)
            QVERIFY(peer->streamed() < hundredMegabytes / 2);
        // A reply within the limit still passes.
        platform::setMaxInputBytes(platform::kDefaultMaxInputBytes);
        // Only the announced reply can be tried again. The streamed one opens a list and does not
        // close it, so it would not read as JSON under any limit.
        if (announced)
            QCOMPARE(kiosktest::waitFor(m_api.fetchCategories(), 20s).size(), 0);
    }

    void picturesAreCutAtTheByteCap_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, streamed") << false;
    }

    // The screens' client (pictures) stops a download as soon as it passes the installation's
    // byte limit, instead of buffering a gigabyte and failing on its format afterwards.
    void picturesAreCutAtTheByteCap()
    {
        QFETCH(bool, announced);
        constexpr qint64 limit = 1024 * 1024;
        constexpr qint64 hundredMegabytes = 100'000'000;
        platform::setMaxInputBytes(limit);
        std::unique_ptr<BarePeer> peer;
        QUrl url;
        if (announced) {
            // Twice the limit, with its length announced by the scripted server. The peer used for
            // the other row ignores the path and streams blanks, which is enough because the
            // content is not looked at before the cut.
            m_office->setReply("GET", "/test-art/big.png",
                raw(200, std::string(std::size_t(2 * limit), 'p'), "image/png"));
            url = QUrl(m_office->baseUrl() + QStringLiteral("/test-art/big.png"));
        } else {
            peer = std::make_unique<BarePeer>(QByteArray(), hundredMegabytes);
            url = QUrl(peer->baseUrl() + QStringLiteral("/test-art/big.png"));
        }
        std::unique_ptr<QNetworkAccessManager> client(ApiHttpOverrides::current().create(nullptr));
        // A QNetworkReply is the child of its manager, which would delete it too. Declared after
        // the client, the reply is destroyed first and takes itself off the manager's list; the
        // other way round it would be deleted twice.
        std::unique_ptr<QNetworkReply> reply(client->get(QNetworkRequest(url)));
        // The spy is connected before the event loop runs again, so the end of the download cannot
        // slip past between the request and the wait.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(20'000));
        // The error of a reply that was aborted, which tells the cut apart from a failed
        // connection or a bad status.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(reply->bytesAvailable() <= 2 * limit);
        // The peer counts what it handed to its socket, and part of that may sit in buffers on the
        // way without having been read. The bound of 16 MiB allows for this and is still far below
        // the 100 MB on offer.
        if (peer)
            QVERIFY2(peer->streamed() < 16 * limit, qPrintable(QString::number(peer->streamed())));

        // A picture within the limit still loads.
        m_office->setReply("GET", "/test-art/small.png", raw(200, "tiny", "image/png"));
        std::unique_ptr<QNetworkReply> small(client->get(
            QNetworkRequest(QUrl(m_office->baseUrl() + QStringLiteral("/test-art/small.png")))));
        QSignalSpy smallFinished(small.get(), &QNetworkReply::finished);
        QVERIFY(smallFinished.wait(5'000));
        QCOMPARE(small->error(), QNetworkReply::NoError);
        QCOMPARE(small->readAll(), QByteArray("tiny"));
    }

    void keyStaysWithTheBackOffice_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
    }

    // A redirect to another port is another server: the key is not sent there, and the call
    // fails as one without an answer would.
    void keyStaysWithTheBackOffice()
    {
        QFETCH(int, status);
        // This server would give a good answer, so a client that followed the redirect would
        // return one category. The exception expected below therefore shows that the redirect was
        // not followed.
        kiosktest::LoopbackHttpServer elsewhere;
        elsewhere.setReply("GET", "/api/table/item-category",
            raw(200, R"({"success":true,"data":[{"id":1,"name":"Tea"}]})"));
        ScriptedReply moved = raw(status, "");
        moved.headers.push_back({"Location",
            (elsewhere.baseUrl() + QStringLiteral("/api/table/item-category")).toStdString()});
        m_office->setReply("GET", "/table/item-category", moved);
        QVERIFY_THROWS_EXCEPTION(
            corvanta::BackendNetworkError, kiosktest::waitFor(m_api.fetchCategories(), 5s));
        QCOMPARE(m_office->requestsTo("/table/item-category").size(), std::size_t(1));
        // The requests are checked before their number, so that if one did arrive carrying a
        // credential, the failure says so instead of reporting only a wrong count.
        for (const auto &request : elsewhere.requests())
            QVERIFY2(!request.header("x-api-key") && !request.header("Authorization"),
                "a credential reached the other server");
        QCOMPARE(elsewhere.requestCount(), std::size_t(0));
    }

    // Nothing is expected to listen on port 1, so the connection is refused at once. The same
    // failure reaches callers in two ways: the branch call gives no value, the product call
    // throws.
    void refusedConnection()
    {
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=http://127.0.0.1:1/api"));
        QVERIFY(!kiosktest::waitFor(m_api.fetchBranchById(7)).has_value());
        QVERIFY_THROWS_EXCEPTION(
            corvanta::BackendNetworkError, kiosktest::waitFor(m_api.fetchProducts()));
    }

    void headersForDiagnosticsHideSecrets()
    {
        AppConfig::Headers headers = ApiService::_headers();
        // The base headers come from the call that also supplies the tenant; this adds a second
        // secret to look for. The line for diagnostics has to drop both values and still show
        // harmless headers such as the tenant set in init.
        AppConfig::setHeader(headers, "Authorization", "Bearer abc123");
        const QString line = BackendHttp::describeHeaders(headers);
        QVERIFY(!line.contains(AppConfig::apiKey()));
        QVERIFY(!line.contains("abc123"));
        QVERIFY(line.contains("X-Tenant: 4"));
    }

    void branchSettingsHook()
    {
        using corvanta::BackendFetchHooks;
        // A branch without pos_settings gives no value. With them, the hook returns the settings
        // together with the branch they belong to.
        m_office->setJson("GET", "/frontend/branch/show/7", 200, {{"data", {{"id", 7}}}});
        QVERIFY(!kiosktest::waitFor(BackendFetchHooks::fetchBranchSettings(m_api)).has_value());
        m_office->setJson("GET", "/frontend/branch/show/7", 200,
            {{"data", {{"id", 7}, {"pos_settings", {{"tax", 1}}}}}});
        ApiService::forgetSharedDownloads(); // the changed reply, not the fresh branch
        QCOMPARE(kiosktest::waitFor(BackendFetchHooks::fetchBranchSettings(m_api)),
            std::optional(Json({{"branch_id", 7}, {"pos_settings", {{"tax", 1}}}})));
        setStore(4, 0, 3);
        // Clears what the earlier calls left, so the count of 0 below belongs to the call for a
        // store without a branch: it has to return before it asks anything.
        m_office->server().clearRequests();
        QVERIFY(!kiosktest::waitFor(BackendFetchHooks::fetchBranchSettings(m_api)).has_value());
        QCOMPARE(m_office->server().requestCount(), std::size_t(0));
    }

    // The two menu hooks of one installation ask for each list once per sync or prefetch: the
    // products take their tax data from the categories just fetched. Fetched on their own, the
    // products ask for the categories themselves.
    void menuHooksAskForEachListOnce()
    {
        m_office->setJson("GET", "/table/item-category", 200,
            {{"success", true},
                {"data",
                    {{{"id", 2}, {"name", "Drinks"}, {"status", 1}, {"tax_type", "exclusive"}}}}});
        m_office->setJson("GET", "/frontend/item", 200,
            {{"success", true},
                {"data",
                    {{{"id", 21}, {"name", "Lime Soda"}, {"category_id", 2},
                        {"flat_price", "40.00"}, {"status", 5}, {"is_available", true}}}}});
        HookedSync hooked(m_dir.filePath("store"));
        corvanta::SyncService &sync = hooked.sync;
        // Returns the paths sent since the last call and clears the record, so each use covers one
        // step. The order of the paths is kept and compared.
        const auto paths = [this] {
            QStringList sent;
            for (const auto &request : m_office->requests())
                sent << QString::fromStdString(request.path);
            m_office->server().clearRequests();
            return sent;
        };

        // Categories come first so that the product hook finds them when it needs the tax data.
        // The product names category 2, and that category's "exclusive" is what the row has to
        // carry.
        QCOMPARE(kiosktest::waitFor(sync.fetchCategoriesFromApi()).size(), 1);
        QList<core::Product> products = kiosktest::waitFor(sync.fetchProductsFromApi());
        QCOMPARE(paths(), QStringList({"/api/table/item-category", "/api/frontend/item"}));
        QCOMPARE(products.at(0).taxType, std::optional<QString>("exclusive"));

        ApiService::forgetSharedDownloads(); // the lists again, not the fresh ones
        products = kiosktest::waitFor(sync.fetchProductsFromApi());
        // The order is reversed here: with nothing fetched beforehand, the products are asked for
        // first and the categories after them, and the tax type comes out the same.
        QCOMPARE(paths(), QStringList({"/api/frontend/item", "/api/table/item-category"}));
        QCOMPARE(products.at(0).taxType, std::optional<QString>("exclusive"));
    }

    // Calls for the same list that overlap share one download, and so do calls within the
    // freshness window after it succeeded; past the window (on the system's clock too) a call
    // downloads again. A failure is shared with the calls that overlap it, never kept.
    void overlappingCallsShareOneDownload()
    {
        m_office->setJson("GET", "/table/item-category", 200,
            {{"success", true}, {"data", {{{"id", 2}, {"name", "Drinks"}, {"status", 1}}}}});
        m_office->setJson("GET", "/frontend/branch/show/7", 200, {{"data", {{"id", 7}}}});
        m_office->setJson("GET", "/frontend/item", 200,
            {{"success", true}, {"data", items(1, 3)}, {"meta", {{"last_page", 1}}}});
        const auto count = [this](const char *path) {
            return int(m_office->requestsTo(path).size());
        };
        {
            // All six calls are made before any is waited for, and a QCoro task starts running
            // when it is called, so the two calls of each pair overlap. Awaiting the first of a
            // pair before making the second would test freshness instead.
            auto categories = m_api.fetchCategories();
            auto categoriesAgain = m_api.fetchCategories();
            auto branch = m_api.fetchBranchById(7);
            auto branchAgain = m_api.fetchBranchById(7);
            auto products = m_api.fetchProducts();
            auto productsAgain = m_api.fetchProducts();
            QCOMPARE(kiosktest::waitFor(std::move(categories)).size(), 1);
            QCOMPARE(kiosktest::waitFor(std::move(categoriesAgain)).size(), 1);
            QVERIFY(kiosktest::waitFor(std::move(branch)).has_value());
            QVERIFY(kiosktest::waitFor(std::move(branchAgain)).has_value());
            QCOMPARE(kiosktest::waitFor(std::move(products)).size(), 3);
            QCOMPARE(kiosktest::waitFor(std::move(productsAgain)).size(), 3);
        }
        QCOMPARE(count("/table/item-category"), 1);
        QCOMPARE(count("/frontend/branch/show/7"), 1);
        QCOMPARE(count("/frontend/item"), 1);

        // Fresh: the next calls ask nothing.
        QCOMPARE(kiosktest::waitFor(m_api.fetchCategories()).size(), 1);
        QVERIFY(kiosktest::waitFor(m_api.fetchBranchById(7)).has_value());
        QCOMPARE(kiosktest::waitFor(m_api.fetchProducts()).size(), 3);
        QCOMPARE(count("/table/item-category"), 1);
        QCOMPARE(count("/frontend/branch/show/7"), 1);
        QCOMPARE(count("/frontend/item"), 1);

        // The clock moved past the window: downloaded again.
        platform::ManualClock clock;
        // Replaces the process's clock until the end of this case; the manual clock is declared
        // before it and so outlives it. The minute added next is longer than the freshness window,
        // and no real time has to pass.
        platform::ScopedClock scoped(&clock);
        clock.advance(std::chrono::minutes(1));
        QCOMPARE(kiosktest::waitFor(m_api.fetchCategories()).size(), 1);
        QCOMPARE(count("/table/item-category"), 2);

        // A failure reaches both overlapping callers and is not kept.
        ApiService::forgetSharedDownloads();
        // Queued for one use, after which the good reply set at the start applies again. The third
        // request is therefore shared by both failing calls, and the fourth is the new attempt
        // that succeeds.
        m_office->queueReply("GET", "/table/item-category", FakeBackoffice::json(500, {}));
        auto failing = m_api.fetchCategories();
        auto failingAgain = m_api.fetchCategories();
        QCOMPARE(errorOf(std::move(failing)), QStringLiteral("Failed to load categories"));
        QCOMPARE(errorOf(std::move(failingAgain)), QStringLiteral("Failed to load categories"));
        QCOMPARE(count("/table/item-category"), 3);
        QCOMPARE(kiosktest::waitFor(m_api.fetchCategories()).size(), 1);
        QCOMPARE(count("/table/item-category"), 4);
    }

    // The menu through the sync service and a real store: replies that are the ones the stored
    // rows were made from make no rows and write nothing; one changed page makes and writes the
    // whole menu again; a failed page fails the prefetch as before and leaves the stored menu.
    void unchangedMenuMakesNoRowsAndWritesNothing()
    {
        DatabaseService::resetForTests();
        // The store's boxes are closed before the folder goes, however the test ends.
        const std::shared_ptr<void> closeBoxes(
            nullptr, [](void *) { DatabaseService::resetForTests(); });
        // The store gives back available products only, so the items are marked as such; otherwise
        // the counts read from it would not match the menu.
        const auto available = [](Json list) {
            for (Json &item : list) {
                item["status"] = 5;
                item["is_available"] = true;
            }
            return list;
        };
        // What the handler sends, changed by the test between downloads. A failing status other
        // than 0 affects page 2 alone, so a prefetch then has page 1 in hand when it fails.
        struct Pages
        {
            Json first;
            Json second;
            int failingStatus = 0;
        };
        auto pages = std::make_shared<Pages>();
        pages->first = available(items(1, 100));
        pages->second = available(items(101, 104));
        m_office->setHandler("GET", "/frontend/item", [pages](const kiosktest::RecordedRequest &r) {
            const bool first = r.param("page") == std::optional<std::string>("1");
            if (!first && pages->failingStatus)
                return FakeBackoffice::json(pages->failingStatus, {{"message", "down"}});
            return FakeBackoffice::json(200,
                {{"success", true}, {"data", first ? pages->first : pages->second},
                    {"meta", {{"last_page", 2}}}});
        });
        m_office->setJson("GET", "/table/item-category", 200,
            {{"success", true},
                {"data",
                    {{{"id", 2}, {"name", "Drinks"}, {"status", 1}, {"tax_type", "exclusive"}}}}});
        HookedSync hooked(m_dir.filePath("unchanged"));
        corvanta::SyncService &sync = hooked.sync;
        DatabaseService &database = hooked.database;
        // Forgets the recent download first, so that each prefetch asks the server again. Without
        // this a second prefetch might find the menu unchanged only because it was given the same
        // download.
        const auto prefetch = [&sync] {
            ApiService::forgetSharedDownloads();
            return kiosktest::waitFor(sync.prefetchMenuDataWithRetry({}));
        };
        // The box's generation tells whether the stored products were written: an equal number
        // means no write, and a rewritten menu raises it by exactly 1, not by one per row.
        const auto generation = [] {
            return platform::BoxStore::instance().box(QStringLiteral("products")).generation();
        };
        const QString unchanged = QStringLiteral("[Sync] The server's menu is the one stored");

        kiosktest::LogCapture log;
        QVERIFY(prefetch().success);
        QVERIFY(!log.contains(unchanged));
        const qint64 written = generation();
        QCOMPARE(kiosktest::waitFor(database.getProducts()).size(), 104);

        log.clear();
        const corvanta::PrefetchResult again = prefetch();
        QVERIFY(again.success);
        // The result counts the products of the menu, not the rows written, so it stays 104
        // although nothing was stored this time.
        QCOMPARE(again.products, 104);
        QVERIFY2(
            log.contains(unchanged + QStringLiteral(" (104 products)")), qPrintable(log.text()));
        QCOMPARE(generation(), written);
        // The single steps take the same road.
        log.clear();
        ApiService::forgetSharedDownloads();
        kiosktest::waitFor(sync.syncProducts());
        QVERIFY(log.contains(unchanged));
        QCOMPARE(generation(), written);

        // Downloaded ahead with its pages outlined, as the start-up asks for the menu on a
        // kiosk with one stored: the prefetch takes that download, and the unchanged menu
        // leaves its pages unread.
        const auto outlinedAhead = [this] {
            ApiService::forgetSharedDownloads();
            return kiosktest::waitFor(m_api.fetchProductList(
                StoreInfoManager::storeIdentity(), ApiService::MenuReading::whenAsked));
        };
        log.clear();
        ApiService::ProductList ahead = outlinedAhead();
        // Called directly and not through the helper above, which would forget the download made
        // ahead and so have the prefetch fetch its own.
        QVERIFY(kiosktest::waitFor(sync.prefetchMenuDataWithRetry({})).success);
        QVERIFY(log.contains(unchanged));
        QVERIFY(!ahead.isRead());
        QCOMPARE(generation(), written);

        // One changed page: the whole menu is read, made and written again.
        pages->second[0]["name"] = "Item 101 renamed";
        log.clear();
        ahead = outlinedAhead();
        QVERIFY(kiosktest::waitFor(sync.prefetchMenuDataWithRetry({})).success);
        QVERIFY(ahead.isRead());
        QVERIFY(!log.contains(unchanged));
        QCOMPARE(generation(), written + 1);
        bool renamed = false;
        for (const core::Product &product : kiosktest::waitFor(database.getProducts()))
            renamed = renamed || product.name == QStringLiteral("Item 101 renamed");
        QVERIFY(renamed);

        // A failed page fails the prefetch as it always has; the stored menu stays.
        pages->failingStatus = 500;
        const corvanta::PrefetchResult failed = prefetch();
        QVERIFY(!failed.success);
        QVERIFY2(
            failed.error->contains(QStringLiteral("Failed to load products (page 2, HTTP 500)")),
            qPrintable(*failed.error));
        QCOMPARE(generation(), written + 1);
        pages->failingStatus = 0;
        log.clear();
        // After the failure the store still knows which replies its rows came from. The good
        // replies are recognized as unchanged and the generation stays where the last write put
        // it.
        QVERIFY(prefetch().success);
        QVERIFY(log.contains(unchanged));
        QCOMPARE(generation(), written + 1);

        // A cleared store knows no source: the same replies are written again.
        kiosktest::waitFor(database.clearAllData());
        log.clear();
        QVERIFY(prefetch().success);
        QVERIFY(!log.contains(unchanged));
        QCOMPARE(kiosktest::waitFor(database.getProducts()).size(), 104);
    }

    // The start makes the rows of a menu it downloaded ahead while it goes on: the prefetch of
    // the same replies takes them and stores that menu; a prefetch that finds other replies
    // makes its own rows; nothing is made ahead for the replies the stored rows came from.
    void rowsMadeAheadAreTakenByThePrefetchOfTheSameMenu()
    {
        DatabaseService::resetForTests();
        const std::shared_ptr<void> closeBoxes(
            nullptr, [](void *) { DatabaseService::resetForTests(); });
        // Thirty items without is_available; the store gives all of them back below, so a missing
        // value counts as available. The handler holds the same page, so a rename shows in the
        // next download.
        auto page = std::make_shared<Json>(items(1, 30));
        for (Json &item : *page)
            item["status"] = 5;
        m_office->setHandler("GET", "/frontend/item", [page](const kiosktest::RecordedRequest &) {
            return FakeBackoffice::json(
                200, {{"success", true}, {"data", *page}, {"meta", {{"last_page", 1}}}});
        });
        m_office->setJson("GET", "/table/item-category", 200,
            {{"success", true}, {"data", {{{"id", 2}, {"name", "Drinks"}, {"status", 1}}}}});
        HookedSync hooked(m_dir.filePath("ahead"));
        corvanta::SyncService &sync = hooked.sync;
        DatabaseService &database = hooked.database;
        // The source of the stored rows is passed along with both lists, so that rows are made
        // only for replies that differ from it. The download stays fresh afterwards, so a prefetch
        // that follows directly works on the same replies.
        const auto makeAhead = [this, &database] {
            ApiService::forgetSharedDownloads();
            const QByteArray stored = kiosktest::waitFor(database.storedProductsSource());
            corvanta::BackendFetchHooks::makeRowsAhead(kiosktest::waitFor(m_api.fetchProductList()),
                kiosktest::waitFor(m_api.fetchCategoryList()), stored);
        };
        const auto storedNames = [&database] {
            QStringList names;
            for (const core::Product &product : kiosktest::waitFor(database.getProducts()))
                names.append(product.name);
            return names;
        };
        const QString taken = QStringLiteral("[Sync] The menu's rows were made ahead");
        kiosktest::LogCapture log;

        makeAhead();
        QVERIFY(kiosktest::waitFor(sync.prefetchMenuDataWithRetry({})).success);
        QVERIFY2(log.contains(taken), qPrintable(log.text()));
        QCOMPARE(storedNames().size(), 30);
        QVERIFY(storedNames().contains(QStringLiteral("Item 7")));

        // Made ahead, then the menu changes before the prefetch downloads it again.
        (*page)[6]["name"] = "Item 7 renamed";
        log.clear();
        // The rows made here hold "Item 7 renamed". The next two lines change the page once more
        // and drop the download, so the prefetch gets other replies and must not take these rows:
        // the store would otherwise keep the name in between.
        makeAhead();
        (*page)[6]["name"] = "Item 7 renamed again";
        ApiService::forgetSharedDownloads();
        QVERIFY(kiosktest::waitFor(sync.prefetchMenuDataWithRetry({})).success);
        QVERIFY(!log.contains(taken));
        QVERIFY(storedNames().contains(QStringLiteral("Item 7 renamed again")));

        // The replies the stored rows came from: nothing is made, the menu is not written.
        log.clear();
        makeAhead();
        QVERIFY(kiosktest::waitFor(sync.prefetchMenuDataWithRetry({})).success);
        QVERIFY(!log.contains(taken));
        QVERIFY(log.contains(QStringLiteral("[Sync] The server's menu is the one stored")));
    }

    // A large menu is made into stored rows in several threads: the rows come in the order of
    // the fetched list, each as the one-by-one conversion makes it (tax data from its category).
    // A page that fails part-way fails the prefetch, and the menu stored before stays.
    void largeMenuRowsKeepTheListsOrder()
    {
        DatabaseService::resetForTests();
        const std::shared_ptr<void> closeBoxes(
            nullptr, [](void *) { DatabaseService::resetForTests(); });
        static constexpr int kPages = 12;
        // Shared with the handler. Pages count from 1, so 0 means that none fails.
        auto failingPage = std::make_shared<int>(0);
        m_office->setHandler(
            "GET", "/frontend/item", [failingPage](const kiosktest::RecordedRequest &r) {
                const int page = std::stoi(r.param("page").value_or("1"));
                if (page == *failingPage)
                    return FakeBackoffice::json(500, {{"message", "down"}});
                Json list = items((page - 1) * 100 + 1, page * 100);
                for (Json &item : list) {
                    // Every field follows from the id, so a row out of place or mixed with another
                    // shows. Item 7, for example, belongs to category 3, costs "7.50" and is not
                    // available; item 8 belongs to category 2, costs "8.50" and is available.
                    const int id = item["id"].get<int>();
                    item["category_id"] = 2 + id % 2;
                    item["flat_price"] = std::to_string(id) + ".50";
                    item["status"] = 5;
                    item["is_available"] = id % 7 != 0;
                }
                return FakeBackoffice::json(
                    200, {{"success", true}, {"data", list}, {"meta", {{"last_page", kPages}}}});
            });
        m_office->setJson("GET", "/table/item-category", 200,
            {{"success", true},
                {"data",
                    {{{"id", 2}, {"name", "Drinks"}, {"status", 1}, {"tax_type", "exclusive"}},
                        {{"id", 3}, {"name", "Mains"}, {"status", 1}}}}});
        HookedSync hooked(m_dir.filePath("large"));
        corvanta::SyncService &sync = hooked.sync;
        DatabaseService &database = hooked.database;

        QCOMPARE(kiosktest::waitFor(sync.fetchCategoriesFromApi()).size(), 2);
        const QList<core::Product> rows = kiosktest::waitFor(sync.fetchProductsFromApi());
        // The products as fetched give the order to compare with. That order is by name, so "Item
        // 10" comes before "Item 2" and the ids do not simply count up.
        const QList<Product> products = kiosktest::waitFor(m_api.fetchProducts());
        QCOMPARE(rows.size(), kPages * 100);
        QCOMPARE(products.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const core::Product &row = rows.at(i);
            QCOMPARE(row.id, products.at(i).id.toLongLong());
            QCOMPARE(row.name, products.at(i).name);
            // Whole numbers plus one half have an exact floating-point form, so the price read
            // from text can be compared directly.
            QCOMPARE(row.basePrice, row.id + 0.5);
            QCOMPARE(row.categoryId, 2 + row.id % 2);
            QCOMPARE(row.isAvailable, row.id % 7 != 0);
            // Category 2 names its tax type and category 3 does not; a product of the latter gets
            // "inclusive".
            QCOMPARE(
                row.taxType, std::optional<QString>(row.id % 2 == 0 ? "exclusive" : "inclusive"));
        }

        const auto prefetch = [&sync] {
            ApiService::forgetSharedDownloads();
            return kiosktest::waitFor(sync.prefetchMenuDataWithRetry({}));
        };
        QVERIFY(prefetch().success);
        const auto storedIds = [&database] {
            QList<qint64> ids;
            for (const core::Product &product : kiosktest::waitFor(database.getProducts()))
                ids.append(product.id);
            // Sorted because only the set of stored products is of interest here; the order of the
            // rows was checked above.
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        QList<qint64> expected;
        // Of the 1200 items, 171 have an id divisible by 7 and are left out, so 1029 are expected.
        for (qint64 id = 1; id <= kPages * 100; ++id) {
            if (id % 7 != 0) // the store gives the available products only
                expected.append(id);
        }
        QCOMPARE(storedIds(), expected);
        const qint64 written
            = platform::BoxStore::instance().box(QStringLiteral("products")).generation();

        *failingPage = 7;
        // Page 7 of 12 fails, so the pages before it may already have been received. The unchanged
        // generation and ids show that none of them reached the store.
        const corvanta::PrefetchResult failed = prefetch();
        QVERIFY(!failed.success);
        QVERIFY2(
            failed.error->contains(QStringLiteral("Failed to load products (page 7, HTTP 500)")),
            qPrintable(*failed.error));
        QCOMPARE(
            platform::BoxStore::instance().box(QStringLiteral("products")).generation(), written);
        QCOMPARE(storedIds(), expected);
    }

    // An empty result with an empty error means that the hook gives no groups without failing, as
    // for 404, 405 and 501. A 500 or a body that is no object is an error instead, which lets a
    // caller keep what it has stored. The branch id is put into the object by the hook and
    // replaces one the server sent.
    void specialGroupsHook_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result"); // "" for none
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << 200 << R"({"data":[]})"
                                << R"({"data":[],"branch_id":7})"
                                << "";
        QTest::newRow("replaces branch_id") << 201 << R"({"branch_id":"x"})"
                                            << R"({"branch_id":7})"
                                            << "";
        QTest::newRow("list") << 200 << "[]"
                              << ""
                              << "the special-groups reply is not a JSON object";
        // A page that is not the reply keeps the stored groups: it fails like a 500.
        QTest::newRow("not JSON") << 200 << "<html>"
                                  << ""
                                  << "the special-groups reply is not a JSON object";
        QTest::newRow("bytes after the JSON") << 200 << R"({"data":[]}<html>)"
                                              << ""
                                              << "the special-groups reply is not a JSON object";
        QTest::newRow("404") << 404 << "{}"
                             << ""
                             << "";
        QTest::newRow("405") << 405 << "{}"
                             << ""
                             << "";
        QTest::newRow("501") << 501 << "{}"
                             << ""
                             << "";
        QTest::newRow("500") << 500 << "{}"
                             << ""
                             << "special-groups HTTP 500";
    }

    void specialGroupsHook()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, result);
        QFETCH(QString, error);
        m_office->setReply("GET", "/pos/special-groups", raw(status, body.toStdString()));
        if (!error.isEmpty()) {
            // The whole message is compared here, not a part of it as in the other failure tables.
            QCOMPARE(errorOf(corvanta::BackendFetchHooks::fetchSpecialGroups()), error);
            return;
        }
        const auto answer = kiosktest::waitFor(corvanta::BackendFetchHooks::fetchSpecialGroups());
        QCOMPARE(answer.has_value(), !result.isEmpty());
        if (answer)
            QCOMPARE(core::json::dump(*answer), result);
        const auto request = m_office->requestsTo("/pos/special-groups").at(0);
        QCOMPARE(request.param("branch_id"), std::optional<std::string>("7"));
        QCOMPARE(request.param("all"), std::optional<std::string>("1"));
        QVERIFY(request.header("x-api-key").has_value());
    }

    void specialGroupsHookEdges()
    {
        // Without a branch there is nothing to ask for: the hook gives no value and sends no
        // request.
        setStore(4, 0, 3);
        QVERIFY(!kiosktest::waitFor(corvanta::BackendFetchHooks::fetchSpecialGroups()).has_value());
        QCOMPARE(m_office->server().requestCount(), std::size_t(0));
        setStore(4, 7, 3);
        ScriptedReply hang;
        hang.hang = true;
        m_office->setReply("GET", "/pos/special-groups", hang);
        // This call has a deadline of its own, 300 ms in these tests, and reports a silent server
        // by throwing instead of giving an empty result.
        QVERIFY_THROWS_EXCEPTION(corvanta::BackendNetworkError,
            kiosktest::waitFor(corvanta::BackendFetchHooks::fetchSpecialGroups(), 5s));
    }

    // For a 200, success follows "status", and a missing one counts as false. A 400 that says
    // can_add false is a valid answer, namely that the item cannot be added, so it counts as
    // success with the refusal in the data. A reason that reports a system error is excepted. A
    // 500 fails whatever its body says.
    void availabilityReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 status true")
            << 200 << R"({"status":true,"message":"ok","data":{"can_add":true}})" << true << "ok";
        QTest::newRow("200 status missing")
            << 200 << R"({"data":{}})" << false << "Item availability check completed";
        QTest::newRow("400 stock refusal")
            << 400 << R"({"data":{"can_add":false,"reason":"Only 2 left"}})" << true
            << "Item availability check completed";
        QTest::newRow("400 refusal without reason") << 400 << R"({"data":{"can_add":false}})"
                                                    << true << "Item availability check completed";
        QTest::newRow("400 system error")
            << 400 << R"({"message":"m","data":{"can_add":false,"reason":"System error: db"}})"
            << false << "m";
        QTest::newRow("400 can_add true") << 400 << R"({"data":{"can_add":true}})" << false
                                          << "Item availability check completed";
        QTest::newRow("500") << 500 << R"({"status":true})" << false
                             << "Item availability check completed";
        QTest::newRow("not a map")
            << 200 << "[true]" << false << "Item availability check completed";
    }

    void availabilityReply()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        const Json reply = Json::parse(body.toStdString());
        const ApiResponse response = corvanta::interpretAvailabilityReply(status, reply);
        QCOMPARE(response.success, success);
        QCOMPARE(response.message, message);
        // The "data" part is handed on unchanged for successes and failures alike, so the reason
        // for a refusal stays readable.
        if (reply.is_object() && reply.contains("data"))
            QCOMPARE(response.data, std::optional(reply["data"]));
    }

    void offersAvailabilityCall()
    {
        m_office->setJson("POST", "/cart/check-item", 400,
            {{"status", false}, {"data", {{"can_add", false}, {"reason", "Only 1 left"}}}});
        ApiResponse response
            = kiosktest::waitFor(corvanta::OffersService().checkItemAvailability(7, 12, 3, 4));
        // A 400 with a stock refusal counts as an answered check, so success does not mean that
        // the item can be added; the caller has to read can_add.
        QVERIFY(response.success);
        const auto sent = m_office->requestsTo("/cart/check-item").at(0);
        QCOMPARE(sent.body,
            std::string(
                R"({"item_id":12,"quantity":3,"branch_id":7,"variation_id":4,"customer_id":2})"));
        QCOMPARE(sent.header("Authorization"),
            std::optional(("Bearer " + AppConfig::authToken()).toStdString()));

        m_office->setReply("POST", "/cart/check-item", raw(200, "<html>"));
        response = kiosktest::waitFor(corvanta::OffersService().checkItemAvailability(7, 12, 1));
        QVERIFY(!response.success);
        QVERIFY(response.message.startsWith("Failed to check item availability: "));
        // Called without a variation, the request leaves the key out instead of sending null or 0.
        QCOMPARE(m_office->requestsTo("/cart/check-item").at(1).body,
            std::string(R"({"item_id":12,"quantity":1,"branch_id":7,"customer_id":2})"));
    }

    // The sample outlet that the sample back-office serves reads as a whole menu.
    void sampleOutletReads()
    {
        // The folder is found through KIOSK_SOURCE_DIR, so this case needs that variable to be set
        // to the source tree.
        const QString folder
            = qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet");
        m_office->serveOutlet(folder);
        const Json store = Json::parse([&] {
            QFile file(folder + QStringLiteral("/store_config.json"));
            file.open(QIODevice::ReadOnly);
            return file.readAll().toStdString();
        }());
        // The provisioned record shipped with it reads as a store record of the same branch.
        const StoreInfo info = StoreInfo::fromJson(store);
        QCOMPARE(info.branchId, store["branchId"].get<qint64>());
        // From here on the calls go out with the sample outlet's own tenant, branch and device
        // instead of the ids set in init, so the branch asked for is the one the sample serves.
        setStore(store["tenantId"].get<qint64>(), store["branchId"].get<qint64>(),
            store["device"]["id"].get<qint64>());
        const auto products = kiosktest::waitFor(m_api.fetchProducts());
        QVERIFY(products.size() >= 20);
        QVERIFY(m_office->requestsTo("/frontend/item").size() >= 1);
        QVERIFY(!kiosktest::waitFor(m_api.fetchCategories()).isEmpty());
        QVERIFY(kiosktest::waitFor(m_api.fetchEligibleOutletMenus()).has_value());
        kiosktest::waitFor(m_api.fetchSettings());
        const auto branch
            = kiosktest::waitFor(m_api.fetchBranchById(store["branchId"].get<qint64>()));
        QVERIFY(branch.has_value());
        QVERIFY(branch->posSettings.has_value());
        QVERIFY(kiosktest::waitFor(corvanta::BackendFetchHooks::fetchSpecialGroups()).has_value());
        QVERIFY(kiosktest::waitFor(m_api.getKitchens()).success);
        QVERIFY(kiosktest::waitFor(m_api.fetchBrandingSettings()).success);
        // The calls after this one depend on it: the details and the QR code are asked for under
        // the id the server has just given out. The order has no items, which the sample server
        // accepts, and the count at the end shows that it was placed once.
        const auto placed
            = kiosktest::waitFor(m_api.placeDiningOrder(Json {{"items", Json::array()}}));
        QVERIFY(placed.id.has_value());
        QCOMPARE(kiosktest::waitFor(m_api.getOrderDetails(*placed.id))["id"], Json(*placed.id));
        QVERIFY(kiosktest::waitFor(m_api.generateQrCode(QString::number(*placed.id))).success);
        QCOMPARE(kiosktest::waitFor(m_api.checkInventoryAvailability(1, "1", 1))["available"],
            Json(true));
        QVERIFY(
            kiosktest::waitFor(corvanta::OffersService().checkItemAvailability(1, 1, 1)).success);
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
    }
};

// Builds an application object without a GUI, which supplies the event loop that sockets and
// coroutines need. The include after it is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"

#include "corvantakiosk/services/api_service.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/models/menu_reply_reader.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/async/pool_work.h"
#include "platform/clock/clock.h"
#include "platform/digest/content_digest.h"

#include "core_package/json/json.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <variant>

namespace corvanta {

// What the copies of one product list share; on the event loop's thread only.
struct ApiService::ProductList::Content
{
    // The list: made when the download ends for pages read as they came, else once asked for.
    QFuture<QList<Product>> made;
    // The pages' replies, in page order, until the list is first asked for.
    std::vector<BackendReply> unread;
    // The key of the shared download that gave the list, which a failed reading ends.
    QString downloadKey;
};

namespace {

using Json = core::json::Json;
namespace cj = core::json;

constexpr int kPageSize = 100;
constexpr int kMaxPages = 200;

QString base()
{
    return EnvironmentConfig::apiBaseUrl();
}

// "branch_id" and "device_id" of the store, each only when it is set (above 0).
void addStoreIds(BackendHttp::Query &query, const StoreInfoManager::StoreIdentity &store)
{
    if (const qint64 branch = std::get<1>(store); branch > 0)
        query.append({QStringLiteral("branch_id"), QString::number(branch)});
    if (const qint64 device = std::get<2>(store); device > 0)
        query.append({QStringLiteral("device_id"), QString::number(device)});
}

// The same for the store record in force.
void addStoreIds(BackendHttp::Query &query)
{
    addStoreIds(query, StoreInfoManager::storeIdentity());
}

// The headers of a call for the store: its tenant's.
AppConfig::Headers headersFor(const StoreInfoManager::StoreIdentity &store)
{
    AppConfig::Headers headers = AppConfig::API_HEADERS();
    AppConfig::setHeader(headers, QStringLiteral("X-Tenant"), QString::number(std::get<0>(store)));
    return headers;
}

QCoro::Task<BackendReply> get(QString path, BackendHttp::Query query = {},
    AppConfig::Headers headers = AppConfig::API_HEADERS())
{
    return BackendHttp::send(
        "GET", BackendHttp::address(base(), path, query), std::move(headers), std::nullopt);
}

QCoro::Task<BackendReply> post(QString path, std::optional<QByteArray> body,
    AppConfig::Headers headers = AppConfig::API_HEADERS())
{
    // A POST without a body still sends an empty one.
    return BackendHttp::send("POST", BackendHttp::address(base(), path), std::move(headers),
        body ? std::move(body) : std::optional<QByteArray>(QByteArray()));
}

Json decode(const BackendReply &reply)
{
    return cj::parse(reply.utf8());
}

// The value under `key` of a map; null when absent or when `map` is no map.
Json member(const Json &map, const char *key)
{
    if (const Json *value = cj::find(map, key))
        return *value;
    return nullptr;
}

// The value under `key` when present and not null, else `fallback`.
Json memberOr(const Json &map, const char *key, Json fallback)
{
    if (const Json *value = cj::valueOf(map, key))
        return *value;
    return fallback;
}

const Json &requireData(const Json &reply, const char *kind)
{
    const Json *data = cj::find(reply, "data");
    if (!data)
        throw cj::JsonTypeError(
            QStringLiteral("data"), QString::fromLatin1(kind), QStringLiteral("null"));
    return *data;
}

QString errorText(const std::exception_ptr &error)
{
    return describeError(error);
}

void reportFailure(const QString &what, const QString &detail)
{
    diag(QStringLiteral("ApiService: ") + what + QStringLiteral(" failed: ") + detail);
}

QString statusDetail(const BackendReply &reply)
{
    return QStringLiteral("HTTP ") + QString::number(reply.status);
}

ApiResponse qrReply(const BackendReply &reply, const QString &fallbackMessage)
{
    const Json body = decode(reply);
    if (!body.is_object())
        throw cj::JsonTypeError(QStringLiteral("reply"), QStringLiteral("map"), cj::kindName(body));
    bool success = false;
    if (const Json *flag = cj::valueOf(body, "success"))
        success = cj::asBool(*flag, "success");
    QString message = fallbackMessage;
    if (const Json *text = cj::valueOf(body, "message"))
        message = cj::asText(*text, "message");
    return {reply.status == 200 && success, message, body};
}

// Whether a reply map says "success": true.
bool succeeded(const Json &body)
{
    const Json *flag = cj::find(body, "success");
    return flag && flag->is_boolean() && flag->get<bool>();
}

ApiError notSuccess(const QString &what, int page)
{
    const QString message = page > 0
        ? QStringLiteral("Failed to load %1 (page %2: the reply is not a success)")
              .arg(what)
              .arg(page)
        : QStringLiteral("Failed to load %1 (the reply is not a success)").arg(what);
    reportFailure(what, message);
    return ApiError(message);
}

// A menu page the stored menu may be replaced by: a success, and not shorter than its own
// "last_page" says (a page before the last one that is not full means pages went missing).
void requireMenuPage(
    int page, bool success, std::size_t items, const std::optional<qint64> &lastPage)
{
    if (!success)
        throw notSuccess(QStringLiteral("products"), page);
    if (lastPage && page < *lastPage && items < std::size_t(kPageSize)) {
        const QString message = QStringLiteral(
            "Failed to load products (page %1 holds %2 items, but the last page is %3)")
                                    .arg(page)
                                    .arg(items)
                                    .arg(*lastPage);
        reportFailure(QStringLiteral("products"), message);
        throw ApiError(message);
    }
}

} // namespace

AppConfig::Headers ApiService::_headers()
{
    return AppConfig::API_HEADERS();
}

QCoro::Task<std::optional<QList<OutletMenuWindow>>> ApiService::fetchEligibleOutletMenus()
{
    const QString what = QStringLiteral("eligible outlet menus");
    try {
        BackendHttp::Query query;
        addStoreIds(query);
        auto pending = get(QStringLiteral("/admin/outlet-menu/eligible"), query);
        const BackendReply reply = co_await std::move(pending);
        if (reply.status != 200) {
            reportFailure(what, statusDetail(reply));
            co_return std::nullopt;
        }
        const Json body = decode(reply);
        const Json *success = cj::find(body, "success");
        if (!success || *success != Json(true)) {
            reportFailure(what, QStringLiteral("the reply's success is not true"));
            co_return std::nullopt;
        }
        QList<OutletMenuWindow> windows;
        for (const Json &element : cj::asList(requireData(body, "list"), "data"))
            windows.append(OutletMenuWindow::fromJson(element));
        co_return windows;
    } catch (...) {
        reportFailure(what, errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

namespace {

// One page of the menu as a pool thread read it: the records the reader made, or its outline
// (a page whose reading waits until it is asked for), or, for a page the reader declined, the
// tree of its text or what decoding it raised.
struct MenuPage
{
    BackendReply reply;
    QByteArray digest; // of the page's number, length, content type and bytes
    std::optional<MenuReplyReader::ProductPage> read;
    std::optional<MenuReplyReader::PageOutline> outline;
    Json tree;
    std::exception_ptr decodeError;
};

using MenuReading = ApiService::MenuReading;

// Reads a page that came back; any thread. A page that failed is left to the caller, which
// reports it in page order. Read when asked, a page is outlined and keeps its bytes (a page
// the outline declines is read at once, for its error).
MenuPage readMenuPage(int number, BackendReply reply, MenuReading reading)
{
    MenuPage page;
    page.reply = std::move(reply);
    if (page.reply.status != 200)
        return page;
    platform::ContentDigest digest;
    digest.addData("page " + QByteArray::number(number) + ' '
        + QByteArray::number(page.reply.body.size()) + ' ' + page.reply.contentType + '\n');
    digest.addData(page.reply.body);
    page.digest = digest.result();
    if (reading == MenuReading::whenAsked) {
        page.outline = MenuReplyReader().outlineProductPage(page.reply.utf8());
        if (page.outline)
            return page;
    }
    page.read = MenuReplyReader().readProductPage(page.reply.utf8());
    if (!page.read) {
        try {
            page.tree = decode(page.reply);
        } catch (...) {
            page.decodeError = std::current_exception();
        }
    }
    // Read, the bytes are let go here and now rather than with the pages: the memory goes back
    // to be used for the next replies instead of new memory being touched for each one. Pages
    // read when asked keep theirs until then.
    if (reading == MenuReading::asTheyCome)
        page.reply.body = QByteArray();
    return page;
}

// The same on a pool thread, so that the event loop only takes the read page.
QFuture<std::shared_ptr<MenuPage>> readMenuPageOnPool(
    int number, BackendReply reply, MenuReading reading)
{
    return platform::runOnPool([number, reply = std::move(reply), reading]() mutable {
        return std::make_shared<MenuPage>(readMenuPage(number, std::move(reply), reading));
    });
}

// The pages of the menu as they were taken, and which of their items the list keeps (each item
// once, in reply order): records the reader made, or items of a page that the reader left to the
// tree. Made into the list on a pool thread, once every page is in.
struct TakenPages
{
    std::vector<std::shared_ptr<MenuPage>> pages;
    std::vector<std::variant<Product *, Json *>> kept;
};

// The list of the pages' kept items; any thread (the pages are no one else's by then). Items of
// the tree become records; the list is sorted by name. The pages are left to the caller.
QList<Product> productsOf(TakenPages &taken)
{
    std::size_t fromTree = 0;
    for (const auto &entry : taken.kept)
        fromTree += std::holds_alternative<Json *>(entry) ? 1 : 0;
    std::vector<Product> made;
    made.reserve(fromTree);
    // Sorted by reference (the same comparisons give the same order as sorting the records),
    // then each record moved once into its place: a record is large.
    std::vector<Product *> order;
    order.reserve(taken.kept.size());
    for (auto &entry : taken.kept) {
        if (Json **item = std::get_if<Json *>(&entry)) {
            cj::requireMap(**item, "item");
            made.push_back(Product::fromJson(std::move(**item)));
            order.push_back(&made.back());
        } else {
            order.push_back(std::get<Product *>(entry));
        }
    }
    std::sort(order.begin(), order.end(),
        [](const Product *a, const Product *b) { return cj::codeUnitLess(a->name, b->name); });
    QList<Product> products;
    products.reserve(qsizetype(order.size()));
    for (Product *product : order)
        products.append(std::move(*product));
    return products;
}

// Takes the menu's pages in page order, as pool threads read them: checks each, notes which of its
// items are new, and keeps the page. The event loop only looks at the items' keys; the records
// stay where the reader made them until the list is made.
class MenuPages
{
public:
    // Takes one page; false when no page after it is wanted. Raises what a failed page raises.
    bool take(int page, std::shared_ptr<MenuPage> taken)
    {
        const BackendReply &reply = taken->reply;
        if (reply.status != 200) {
            const QString message = QStringLiteral("Failed to load products (page %1, HTTP %2)")
                                        .arg(page)
                                        .arg(reply.status);
            reportFailure(QStringLiteral("products"), message);
            throw ApiError(message);
        }
        m_hash.addData(taken->digest);
        if (const std::optional<MenuReplyReader::PageOutline> &outline = taken->outline) {
            requireMenuPage(page, outline->success, outline->keys.size(), outline->lastPage);
            m_lastPage = outline->lastPage;
            std::size_t kept = 0;
            for (const QString &key : outline->keys)
                kept += m_seen.insert(key).second ? 1 : 0;
            m_outlined = true;
            m_taken.pages.push_back(std::move(taken));
            return wantsMore(page, kept, outline->keys.size());
        }
        if (std::optional<MenuReplyReader::ProductPage> &read = taken->read) {
            requireMenuPage(page, read->success, read->items.size(), read->lastPage);
            m_lastPage = read->lastPage;
            reserveFor(page, read->items.size());
            std::size_t kept = 0;
            for (MenuReplyReader::ProductItem &item : read->items) {
                if (!m_seen.insert(item.key).second)
                    continue;
                m_taken.kept.emplace_back(&item.product);
                ++kept;
            }
            m_taken.pages.push_back(std::move(taken));
            return wantsMore(page, kept, read->items.size());
        }
        if (taken->decodeError)
            std::rethrow_exception(taken->decodeError);
        Json &body = taken->tree;
        Json *items = nullptr;
        if (Json *data = body.is_object() && body.contains("data") ? &body["data"] : nullptr;
            data && !data->is_null()) {
            if (!data->is_array())
                throw cj::JsonTypeError(
                    QStringLiteral("data"), QStringLiteral("list"), cj::kindName(*data));
            items = data;
        }
        const std::size_t count = items ? items->size() : 0;
        std::optional<qint64> lastPage;
        if (const Json *meta = cj::find(body, "meta"); meta && meta->is_object()) {
            if (const Json *last = cj::find(*meta, "last_page"))
                lastPage = cj::parseInteger(cj::textForm(*last));
        }
        requireMenuPage(page, succeeded(body), count, lastPage);
        m_lastPage = lastPage;
        reserveFor(page, count);
        std::size_t kept = 0;
        if (items) {
            for (Json &item : *items) {
                const Json *id = cj::find(item, "id");
                const QString key = id ? cj::textForm(*id) : QStringLiteral("null");
                if (!m_seen.insert(key).second)
                    continue;
                m_taken.kept.emplace_back(&item);
                ++kept;
            }
        }
        m_taken.pages.push_back(std::move(taken));
        return wantsMore(page, kept, count);
    }

    // The last page the first page named, within the pages the kiosk reads at most.
    std::optional<int> lastPage() const
    {
        if (!m_lastPage)
            return std::nullopt;
        return int(std::clamp<qint64>(*m_lastPage, 1, kMaxPages));
    }

    // The signature of the pages' bytes as they came: of each page's digest, in page order.
    QByteArray signature() const { return m_hash.result().toHex(); }

    // How many items the list keeps.
    std::size_t itemCount() const { return m_seen.size(); }

    // Whether a page was taken as an outline: the list is then made from the pages' bytes.
    bool outlined() const { return m_outlined; }

    // The replies of the pages taken, in page order, with their bytes; none are kept here.
    std::vector<BackendReply> handOverReplies()
    {
        std::vector<BackendReply> replies;
        replies.reserve(m_taken.pages.size());
        for (const std::shared_ptr<MenuPage> &page : m_taken.pages)
            replies.push_back(std::move(page->reply));
        m_taken = TakenPages {};
        return replies;
    }

    // The pages taken, handed over to be made into the list; none are kept here.
    std::shared_ptr<TakenPages> handOver()
    {
        return std::make_shared<TakenPages>(std::exchange(m_taken, TakenPages {}));
    }

private:
    // Room for every item of the pages the first page announces.
    void reserveFor(int page, std::size_t items)
    {
        if (page == 1 && m_lastPage && *m_lastPage > 1)
            m_taken.kept.reserve(
                items * std::size_t(std::clamp<qint64>(*m_lastPage, 1, kMaxPages)));
    }

    bool wantsMore(int page, std::size_t kept, std::size_t items) const
    {
        if (kept == 0 || items < std::size_t(kPageSize))
            return false;
        return !(m_lastPage && page >= *m_lastPage);
    }

    TakenPages m_taken;
    // Only ever asked whether a key was seen: a key costs one hash here, where an ordered set
    // of a menu's keys compared it with a dozen others.
    std::unordered_set<QString> m_seen;
    std::optional<qint64> m_lastPage;
    platform::ContentDigest m_hash;
    bool m_outlined = false;
};

// The list of the pages taken. It is made on a pool thread, where the pages are also let go,
// after the list is handed back (with the job that held them): the event loop touches none of
// the records and waits for none of the freeing.
QCoro::Task<QList<Product>> menuOf(MenuPages &pages)
{
    QFuture<std::shared_ptr<QList<Product>>> making
        = platform::runOnPool([taken = pages.handOver()] {
              return std::make_shared<QList<Product>>(productsOf(*taken));
          });
    std::shared_ptr<QList<Product>> made = co_await making;
    co_return std::move(*made);
}

const QString kMenuPath = QStringLiteral("/frontend/item");

// The query of one page of the menu.
BackendHttp::Query pageQuery(BackendHttp::Query query, int page)
{
    query.append({QStringLiteral("paginate"), QStringLiteral("1")});
    query.append({QStringLiteral("per_page"), QString::number(kPageSize)});
    query.append({QStringLiteral("page"), QString::number(page)});
    return query;
}

QCoro::Task<BackendReply> getMenuPage(
    const BackendHttp::Query &baseQuery, const AppConfig::Headers &headers, int page)
{
    return get(kMenuPath, pageQuery(baseQuery, page), headers);
}

// A page of the menu, read on a pool thread as soon as it comes back, so that the event loop
// only takes the made records in page order.
QCoro::Task<std::shared_ptr<MenuPage>> fetchMenuPage(
    BackendHttp::Query baseQuery, AppConfig::Headers headers, int page, MenuReading reading)
{
    auto pending = getMenuPage(baseQuery, headers, page);
    BackendReply reply = co_await std::move(pending);
    QFuture<std::shared_ptr<MenuPage>> read = readMenuPageOnPool(page, std::move(reply), reading);
    std::shared_ptr<MenuPage> made = co_await read;
    co_return made;
}

// The pages after the first, once the first page has named the last one. They are asked for
// on the back-office request thread (BackendHttp::requestThread), a few at a time, each reply
// that comes back letting the next page be asked for while the page it brought is read on the
// pool: the pages keep coming while the event loop is busy (building the first screens). The
// caller takes them in page order. Asking runs at most a few rounds ahead of the first page
// still awaited.
class PageRequests : public std::enable_shared_from_this<PageRequests>
{
public:
    using Future = QFuture<std::shared_ptr<MenuPage>>;

    PageRequests(BackendHttp::Query baseQuery, AppConfig::Headers headers, int last,
        int concurrency, MenuReading reading)
        : m_baseQuery(std::move(baseQuery))
        , m_headers(std::move(headers))
        , m_base(base())
        , m_deadline(BackendHttp::durations().requestDeadline)
        , m_thread(BackendHttp::requestThread())
        , m_last(last)
        , m_concurrency(concurrency)
        , m_reading(reading)
    { }

    // The page, asked for now if it was not yet; pages are taken in order, each once. The
    // future raises what asking for or reading the page raised.
    Future take(int page)
    {
        QMutexLocker lock(&m_lock);
        askMore();
        auto found = m_pages.find(page);
        Q_ASSERT(found != m_pages.end());
        Future future = std::move(found->second);
        m_pages.erase(found);
        return future;
    }

    // No more asking; requests still running finish on their own and are not read.
    void stop()
    {
        QMutexLocker lock(&m_lock);
        m_stopped = true;
        m_pages.clear();
    }

private:
    static constexpr int kRoundsAhead = 2;
    using Promise = std::shared_ptr<QPromise<std::shared_ptr<MenuPage>>>;

    // Under m_lock, on either thread.
    void askMore()
    {
        while (!m_stopped && m_next <= m_last && int(m_inFlight.size()) < m_concurrency
            && m_next < firstAwaited() + kRoundsAhead * m_concurrency) {
            const int page = m_next++;
            m_inFlight.insert(page);
            auto promise = std::make_shared<QPromise<std::shared_ptr<MenuPage>>>();
            promise->start();
            m_pages.emplace(page, promise->future());
            QMetaObject::invokeMethod(
                m_thread,
                [self = shared_from_this(), page, promise] { fetch(self, page, promise); },
                Qt::QueuedConnection);
        }
    }

    // Under m_lock: the first page whose reply is still awaited.
    int firstAwaited() const { return m_inFlight.empty() ? m_next : *m_inFlight.begin(); }

    // Under m_lock: the page's reply is in (or its request failed).
    void answered(int page)
    {
        m_inFlight.erase(page);
        askMore();
    }

    // On the request thread.
    static QCoro::Task<> fetch(std::shared_ptr<PageRequests> self, int page, Promise promise)
    {
        BackendReply reply;
        std::exception_ptr failed;
        try {
            auto pending = BackendHttp::send("GET",
                BackendHttp::address(self->m_base, kMenuPath, pageQuery(self->m_baseQuery, page)),
                self->m_headers, std::nullopt, self->m_deadline);
            reply = co_await std::move(pending);
        } catch (...) {
            failed = std::current_exception();
        }
        {
            QMutexLocker lock(&self->m_lock);
            self->answered(page);
        }
        try {
            if (failed)
                std::rethrow_exception(failed);
            Future read = readMenuPageOnPool(page, std::move(reply), self->m_reading);
            std::shared_ptr<MenuPage> made = co_await read;
            promise->addResult(std::move(made));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }

    const BackendHttp::Query m_baseQuery;
    const AppConfig::Headers m_headers;
    const QString m_base;
    const std::chrono::milliseconds m_deadline;
    QObject *const m_thread;
    const int m_last;
    const int m_concurrency;
    const MenuReading m_reading;
    QMutex m_lock;
    int m_next = 2;
    bool m_stopped = false;
    std::set<int> m_inFlight; // asked for, reply not yet in
    std::map<int, Future> m_pages;
};

// The list of pages that were taken as outlines: each page read again on the pool, all at
// once, and taken in page order as the download took them; raises what a page raises.
QCoro::Task<QList<Product>> readPages(std::vector<BackendReply> replies)
{
    std::vector<QFuture<std::shared_ptr<MenuPage>>> reads;
    reads.reserve(replies.size());
    for (std::size_t i = 0; i < replies.size(); ++i)
        reads.push_back(
            readMenuPageOnPool(int(i + 1), std::move(replies[i]), MenuReading::asTheyCome));
    MenuPages pages;
    bool more = true;
    for (std::size_t i = 0; i < reads.size() && more; ++i) {
        std::shared_ptr<MenuPage> taken = co_await reads[i];
        more = pages.take(int(i + 1), std::move(taken));
    }
    auto menu = menuOf(pages);
    co_return co_await std::move(menu);
}

// Every page of the menu. Once the first page names the last one, the pages after it are asked
// for a few at a time and read in page order; without that name they come one after another.
QCoro::Task<ApiService::ProductList> downloadMenu(BackendHttp::Query baseQuery,
    AppConfig::Headers headers, int concurrency, MenuReading reading, QString key)
{
    MenuPages pages;
    // Each awaited task is held in a local: a temporary with a destructor inside a co_await
    // expression is destroyed twice by this compiler.
    auto first = fetchMenuPage(baseQuery, headers, 1, reading);
    std::shared_ptr<MenuPage> taken = co_await std::move(first);
    bool more = pages.take(1, std::move(taken));

    if (const std::optional<int> last = pages.lastPage(); more && last && concurrency > 1) {
        auto requests
            = std::make_shared<PageRequests>(baseQuery, headers, *last, concurrency, reading);
        // However this ends (the last page, a page that ends the menu early, a failure), the
        // requests still running are let go when this block ends, before the list is made.
        struct StopAsking
        {
            PageRequests &requests;
            ~StopAsking() { requests.stop(); }
        } stopAsking {*requests};
        for (int page = 2; page <= *last && more; ++page) {
            auto pending = requests->take(page);
            taken = co_await pending;
            more = pages.take(page, std::move(taken));
        }
        more = false; // the pages after the last one are not asked for one by one
    }

    for (int page = 2; page <= kMaxPages && more; ++page) {
        auto pending = fetchMenuPage(baseQuery, headers, page, reading);
        taken = co_await std::move(pending);
        more = pages.take(page, std::move(taken));
    }
    ApiService::ProductList list;
    list.signature = pages.signature();
    list.count = qsizetype(pages.itemCount());
    list.content = std::make_shared<ApiService::ProductList::Content>();
    list.content->downloadKey = std::move(key);
    if (pages.outlined()) {
        list.content->unread = pages.handOverReplies();
        co_return list;
    }
    auto menu = menuOf(pages);
    QList<Product> products = co_await std::move(menu);
    list.content->made = QtFuture::makeReadyFuture(std::move(products));
    co_return list;
}

// Downloads that further callers share: while one runs, and after a success while it is fresh
// (the installation's window, measured both on a timer and on the system's clock, so that a
// clock moved on ends it too). One table per kind of result, keyed by the request's address.
template<class T>
struct SharedDownload
{
    quint64 serial = 0;
    QFuture<T> result;
    QDeadlineTimer freshUntil;
    QDateTime clockFrom;
    QDateTime clockUntil;

    bool shared() const
    {
        if (!result.isFinished())
            return true;
        if (freshUntil.hasExpired())
            return false;
        const QDateTime now = platform::Clock::current().now();
        return now >= clockFrom && now < clockUntil;
    }
};

template<class T>
QHash<QString, SharedDownload<T>> &sharedDownloads()
{
    static QHash<QString, SharedDownload<T>> downloads;
    return downloads;
}

quint64 g_lastDownloadSerial = 0;

// The result of the download for `key` that runs or is fresh, else of a new one made by
// `start`. A failure reaches every caller that shares it and is never kept.
template<class T>
QCoro::Task<T> sharedDownload(QString key, std::function<QCoro::Task<T>()> start)
{
    auto &downloads = sharedDownloads<T>();
    if (auto found = downloads.constFind(key); found != downloads.constEnd()) {
        if (found->shared()) {
            QFuture<T> shared = found->result;
            co_return co_await shared;
        }
        downloads.remove(key);
    }
    const qint64 freshness = InstallationSettings::current().menuFreshnessMs;
    QPromise<T> promise;
    QFuture<T> result = promise.future();
    promise.start();
    const quint64 serial = ++g_lastDownloadSerial;
    SharedDownload<T> entry;
    entry.serial = serial;
    entry.result = result;
    entry.freshUntil = QDeadlineTimer(QDeadlineTimer::Forever);
    downloads.insert(key, entry);
    // This download's own entry; a later download for the key may have replaced it.
    auto settle = [&key, serial, freshness](bool succeeded) {
        auto &table = sharedDownloads<T>();
        auto found = table.find(key);
        if (found == table.end() || found->serial != serial)
            return;
        if (succeeded && freshness > 0) {
            found->freshUntil = QDeadlineTimer(freshness);
            found->clockFrom = platform::Clock::current().now();
            found->clockUntil = found->clockFrom.addMSecs(freshness);
        } else {
            table.erase(found);
        }
    };
    try {
        auto running = start();
        T value = co_await std::move(running);
        promise.addResult(value);
        promise.finish();
        settle(true);
        co_return value;
    } catch (...) {
        promise.setException(std::current_exception());
        promise.finish();
        settle(false);
        throw;
    }
}

// The request's address and the tenant it is asked for (a header, not in the address).
QString sharedKey(const QString &path, const BackendHttp::Query &query = {},
    qint64 tenant = StoreInfoManager::tenantId())
{
    return BackendHttp::address(base(), path, query).toString() + QStringLiteral(" tenant ")
        + QString::number(tenant);
}

QCoro::Task<ApiService::CategoryList> downloadCategories(
    BackendHttp::Query query, AppConfig::Headers headers)
{
    auto pending = get(QStringLiteral("/table/item-category"), query, std::move(headers));
    const BackendReply reply = co_await std::move(pending);
    if (reply.status != 200) {
        reportFailure(QStringLiteral("categories"), statusDetail(reply));
        throw ApiError(QStringLiteral("Failed to load categories"));
    }
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(reply.contentType + '\n');
    hash.addData(reply.body);
    ApiService::CategoryList list;
    list.signature = hash.result().toHex();
    bool readSucceeded = false;
    if (std::optional<QList<Category>> read
        = MenuReplyReader().readCategories(reply.utf8(), &readSucceeded)) {
        if (!readSucceeded)
            throw notSuccess(QStringLiteral("categories"), 0);
        list.categories = std::move(*read);
        co_return list;
    }
    const Json body = decode(reply);
    if (!succeeded(body))
        throw notSuccess(QStringLiteral("categories"), 0);
    for (const Json &element : cj::asList(requireData(body, "list"), "data"))
        list.categories.append(Category::fromJson(element));
    co_return list;
}

// The branch; raises what made it unavailable.
QCoro::Task<BranchModel> downloadBranch(qint64 branchId, AppConfig::Headers headers)
{
    auto pending = get(QStringLiteral("/frontend/branch/show/") + QString::number(branchId), {},
        std::move(headers));
    const BackendReply reply = co_await std::move(pending);
    if (reply.status != 200)
        throw ApiError(statusDetail(reply));
    const Json body = decode(reply);
    co_return BranchModel::fromJson(cj::asMap(requireData(body, "map"), "data"));
}

} // namespace

bool ApiService::ProductList::isRead() const
{
    return !content || content->made.isValid();
}

QCoro::Task<QList<Product>> ApiService::ProductList::products() const
{
    const std::shared_ptr<Content> held = content;
    if (!held)
        co_return QList<Product>();
    if (!held->made.isValid()) {
        // The first to ask reads the pages; the others wait for the same list.
        auto promise = std::make_shared<QPromise<QList<Product>>>();
        promise->start();
        held->made = promise->future();
        runInBackground([](std::vector<BackendReply> replies,
                            std::shared_ptr<QPromise<QList<Product>>> promise, QString key,
                            std::shared_ptr<const Content> list) -> QCoro::Task<> {
            try {
                auto reading = readPages(std::move(replies));
                QList<Product> read = co_await std::move(reading);
                promise->addResult(std::move(read));
            } catch (...) {
                promise->setException(std::current_exception());
                // A download whose pages do not read is not handed on: the next call asks
                // the back-office again.
                auto &table = sharedDownloads<ProductList>();
                if (auto found = table.find(key); found != table.end() && found->result.isFinished()
                    && found->result.resultCount() > 0 && found->result.result().content == list)
                    table.erase(found);
            }
            promise->finish();
        }(std::exchange(held->unread, {}), promise, held->downloadKey, held));
    }
    QFuture<QList<Product>> made = held->made;
    co_return co_await made;
}

void ApiService::forgetSharedDownloads()
{
    sharedDownloads<ProductList>().clear();
    sharedDownloads<CategoryList>().clear();
    sharedDownloads<BranchModel>().clear();
}

QCoro::Task<ApiService::ProductList> ApiService::fetchProductList()
{
    return fetchProductList(StoreInfoManager::storeIdentity());
}

QCoro::Task<ApiService::ProductList> ApiService::fetchProductList(
    StoreInfoManager::StoreIdentity store, MenuReading reading)
{
    BackendHttp::Query baseQuery {{QStringLiteral("all_menus"), QStringLiteral("1")}};
    addStoreIds(baseQuery, store);
    const AppConfig::Headers headers = headersFor(store);
    const int concurrency
        = int(std::clamp<qint64>(InstallationSettings::current().menuPageConcurrency, 1, 16));
    const QString key = sharedKey(kMenuPath, baseQuery, std::get<0>(store));
    // Made apart from the await: a temporary with a destructor inside a co_await expression is
    // destroyed twice by this compiler.
    std::function<QCoro::Task<ProductList>()> start
        = [baseQuery, headers, concurrency, reading, key] {
              return downloadMenu(baseQuery, headers, concurrency, reading, key);
          };
    auto fetching = sharedDownload<ProductList>(key, std::move(start));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<Product>> ApiService::fetchProducts()
{
    auto fetching = fetchProductList();
    const ProductList list = co_await std::move(fetching);
    auto reading = list.products();
    co_return co_await std::move(reading);
}

QCoro::Task<ApiService::CategoryList> ApiService::fetchCategoryList()
{
    return fetchCategoryList(StoreInfoManager::storeIdentity());
}

QCoro::Task<ApiService::CategoryList> ApiService::fetchCategoryList(
    StoreInfoManager::StoreIdentity store)
{
    BackendHttp::Query query {{QStringLiteral("all_menus"), QStringLiteral("1")}};
    addStoreIds(query, store);
    const QString key
        = sharedKey(QStringLiteral("/table/item-category"), query, std::get<0>(store));
    std::function<QCoro::Task<CategoryList>()> start = [query, headers = headersFor(store)] {
        return downloadCategories(query, headers);
    };
    auto fetching = sharedDownload<CategoryList>(key, std::move(start));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<Category>> ApiService::fetchCategories()
{
    auto fetching = fetchCategoryList();
    co_return (co_await std::move(fetching)).categories;
}

QCoro::Task<Settings> ApiService::fetchSettings()
{
    auto pending = get(QStringLiteral("/frontend/setting"));
    const BackendReply reply = co_await std::move(pending);
    if (reply.status != 200) {
        reportFailure(QStringLiteral("settings"), statusDetail(reply));
        throw ApiError(QStringLiteral("Failed to load settings"));
    }
    const Json body = decode(reply);
    Settings settings = Settings::fromJson(cj::asMap(requireData(body, "map"), "data"));
    runInBackground(AppConfig::initializeSettings(settings));
    co_return settings;
}

QCoro::Task<BranchModel> ApiService::fetchBranch(
    qint64 branchId, StoreInfoManager::StoreIdentity store)
{
    const QString key
        = sharedKey(QStringLiteral("/frontend/branch/show/") + QString::number(branchId), {},
            std::get<0>(store));
    std::function<QCoro::Task<BranchModel>()> start = [branchId, headers = headersFor(store)] {
        return downloadBranch(branchId, headers);
    };
    auto fetching = sharedDownload<BranchModel>(key, std::move(start));
    co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<BranchModel>> ApiService::fetchBranchById(qint64 branchId)
{
    try {
        auto fetching = fetchBranch(branchId, StoreInfoManager::storeIdentity());
        co_return co_await std::move(fetching);
    } catch (...) {
        reportFailure(QStringLiteral("branch ") + QString::number(branchId),
            errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<ApiResponse> ApiService::getKitchens()
{
    try {
        AppConfig::Headers headers = AppConfig::API_HEADERS();
        AppConfig::setHeader(headers, QStringLiteral("Authorization"),
            QStringLiteral("Bearer ") + AppConfig::authToken());
        const BackendHttp::Query query {{QStringLiteral("status"), QStringLiteral("5")}};
        auto pending = get(QStringLiteral("/pos/kitchens"), query, std::move(headers));
        const BackendReply reply = co_await std::move(pending);
        if (reply.status != 200) {
            reportFailure(QStringLiteral("kitchens"), statusDetail(reply));
            co_return ApiResponse::failure(QStringLiteral("Failed to fetch kitchens"));
        }
        const Json body = decode(reply);
        const Json *data = cj::find(body, "data");
        co_return ApiResponse::ok(
            QStringLiteral("Kitchens fetched successfully"), data ? *data : body);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        reportFailure(QStringLiteral("kitchens"), error);
        co_return ApiResponse::failure(QStringLiteral("Network error occurred: ") + error);
    }
}

QCoro::Task<ApiResponse> ApiService::fetchBrandingSettings()
{
    try {
        auto pending = get(QStringLiteral("/admin/setting/branding"));
        const BackendReply reply = co_await std::move(pending);
        if (reply.status != 200) {
            reportFailure(QStringLiteral("branding settings"), statusDetail(reply));
            co_return ApiResponse::failure(QStringLiteral("Failed to fetch branding settings"));
        }
        const Json body = decode(reply);
        co_return ApiResponse::ok(
            QStringLiteral("Branding settings fetched"), member(body, "data"));
    } catch (...) {
        reportFailure(QStringLiteral("branding settings"), errorText(std::current_exception()));
        co_return ApiResponse::failure(QStringLiteral("Network error occurred"));
    }
}

QCoro::Task<DiningOrderResponse> ApiService::placeDiningOrder(Json order)
{
    auto pending = post(QStringLiteral("/kiosk/order"), cj::dumpUtf8(order));
    const BackendReply reply = co_await std::move(pending);
    if (reply.status != 200 && reply.status != 201) {
        reportFailure(QStringLiteral("order"), statusDetail(reply));
        throw ApiError(reply.text());
    }
    try {
        const Json body = decode(reply);
        co_return DiningOrderResponse::fromJson(cj::asMap(requireData(body, "map"), "data"));
    } catch (const std::exception &error) {
        reportFailure(QStringLiteral("order"), QString::fromUtf8(error.what()));
        throw UnreadableOrderReply(QString::fromUtf8(error.what()), reply.text());
    }
}

QCoro::Task<ApiService::Json> ApiService::getOrderDetails(qint64 orderId)
{
    auto pending = get(QStringLiteral("/kiosk/order/") + QString::number(orderId));
    const BackendReply reply = co_await std::move(pending);
    if (reply.status != 200) {
        reportFailure(QStringLiteral("order details"), statusDetail(reply));
        throw ApiError(
            QStringLiteral("Failed to get order details: ") + QString::number(reply.status));
    }
    Json body = decode(reply);
    if (const Json *data = cj::valueOf(body, "data"))
        co_return *data;
    co_return body;
}

QCoro::Task<ApiService::Json> ApiService::checkInventoryAvailability(
    qint64 branchId, QString itemId, double quantity)
{
    // A whole quantity goes as an integer, as it always has; a weight keeps its fraction.
    const bool whole = std::isfinite(quantity) && std::trunc(quantity) == quantity
        && std::abs(quantity) < 9.0e15;
    const Json quantityValue = whole ? Json(qint64(quantity)) : Json(quantity);
    const QString quantityText
        = whole ? QString::number(qint64(quantity)) : cj::decimalText(quantity);
    const QString path = QStringLiteral("/kiosk/check-item-availability");
    try {
        AppConfig::Headers headers = AppConfig::API_HEADERS();
        AppConfig::setHeader(
            headers, QStringLiteral("X-Requested-With"), QStringLiteral("XMLHttpRequest"));
        const QUrl postUrl = BackendHttp::address(base(), path);
        Json request = Json::object();
        request["item_id"] = cj::toUtf8(itemId);
        request["branch_id"] = branchId;
        request["quantity"] = quantityValue;
        auto pending = BackendHttp::send("POST", postUrl, headers, cj::dumpUtf8(request));
        BackendReply reply = co_await std::move(pending);
        if (reply.status == 419) {
            // The server refused the POST for its session token: the same check as a GET.
            const BackendHttp::Query query {{QStringLiteral("item_id"), itemId},
                {QStringLiteral("branch_id"), QString::number(branchId)},
                {QStringLiteral("quantity"), quantityText}};
            auto pending = get(path, query, headers);
            reply = co_await std::move(pending);
        }
        const std::string url = cj::toUtf8(postUrl.toString());
        Json result = Json::object();
        if (reply.status == 200) {
            const Json body = decode(reply);
            if (!body.is_object())
                throw cj::JsonTypeError(
                    QStringLiteral("reply"), QStringLiteral("map"), cj::kindName(body));
            result["success"] = true;
            result["status_code"] = reply.status;
            result["url"] = url;
            result["response_body"] = cj::toUtf8(reply.text());
            result["available"] = memberOr(body, "available", false);
            result["is_tracked"] = memberOr(body, "is_tracked", false);
            result["available_quantity"]
                = memberOr(body, "available_quantity", Json(std::string("0.000")));
            result["requested_quantity"] = memberOr(body, "requested_quantity", 0);
            result["message"]
                = memberOr(body, "message", Json(std::string("Item availability check completed")));
            result["item"] = memberOr(body, "item", Json::object());
            co_return result;
        }
        QString reason = QStringLiteral("Failed to check item availability");
        if (const auto body = cj::tryParse(reply.text()); body && body->is_object()) {
            if (const Json *message = cj::find(*body, "message"); message && message->is_string())
                reason = cj::textOf(*message);
        }
        reportFailure(QStringLiteral("item availability"), statusDetail(reply));
        result["success"] = false;
        result["status_code"] = reply.status;
        result["url"] = url;
        result["response_body"] = cj::toUtf8(reply.text());
        result["available"] = false;
        result["message"]
            = cj::toUtf8(QStringLiteral("Error (%1): %2").arg(reply.status).arg(reason));
        co_return result;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        reportFailure(QStringLiteral("item availability"), error);
        Json result = Json::object();
        result["success"] = false;
        result["status_code"] = nullptr;
        result["url"] = nullptr;
        result["response_body"] = nullptr;
        result["available"] = false;
        result["message"] = cj::toUtf8(QStringLiteral("Error: ") + error);
        co_return result;
    }
}

QCoro::Task<ApiResponse> ApiService::generateQrCode(QString orderId)
{
    try {
        auto pending
            = post(QStringLiteral("/kiosk/payment/generate-qrcode/") + orderId, std::nullopt);
        const BackendReply reply = co_await std::move(pending);
        co_return qrReply(reply, QStringLiteral("QR Code generated successfully"));
    } catch (...) {
        const QString error = errorText(std::current_exception());
        reportFailure(QStringLiteral("QR code generation"), error);
        co_return ApiResponse::failure(QStringLiteral("Network error occurred: ") + error);
    }
}

QCoro::Task<ApiResponse> ApiService::checkQrCodeStatus(QString orderId)
{
    try {
        auto pending = get(QStringLiteral("/kiosk/payment/qrcode-status/") + orderId);
        const BackendReply reply = co_await std::move(pending);
        co_return qrReply(reply, QStringLiteral("Status checked successfully"));
    } catch (...) {
        const QString error = errorText(std::current_exception());
        reportFailure(QStringLiteral("QR code status"), error);
        co_return ApiResponse::failure(QStringLiteral("Network error occurred: ") + error);
    }
}

QCoro::Task<ApiService::Json> ApiService::updatePaymentStatus(Json orderIds, QString paymentMethod,
    QString paymentStatus, QString transactionNo, double amount)
{
    try {
        AppConfig::Headers headers = AppConfig::API_HEADERS();
        AppConfig::setHeader(headers, QStringLiteral("Authorization"),
            QStringLiteral("Bearer ") + AppConfig::paymentUpdateToken());
        Json request = Json::object();
        request["order_ids"] = std::move(orderIds);
        request["payment_status"] = cj::toUtf8(paymentStatus);
        request["transaction_no"] = cj::toUtf8(transactionNo);
        request["amount"] = amount; // a decimal: 250 goes out as 250.0
        request["payment_method"] = cj::toUtf8(paymentMethod);
        auto pending = post(QStringLiteral("/frontend/customer/order/payment-update"),
            cj::dumpUtf8(request), std::move(headers));
        const BackendReply reply = co_await std::move(pending);
        Json parsed = Json::object();
        if (auto body = cj::tryParse(reply.text()); body && body->is_object())
            parsed = std::move(*body);
        else
            parsed["error"] = std::string("Failed to parse response JSON");

        Json result = Json::object();
        if (reply.status == 200 || reply.status == 201) {
            const Json *applied = cj::find(parsed, "applied");
            result["success"] = true;
            result["applied"] = !(applied && *applied == Json(false));
            result["data"] = member(parsed, "data");
            result["message"]
                = memberOr(parsed, "message", Json(std::string("Payment updated successfully")));
            result["status_code"] = reply.status;
            result["raw_response"] = cj::toUtf8(reply.text());
            co_return result;
        }
        reportFailure(QStringLiteral("payment status update"), statusDetail(reply));
        result["success"] = false;
        result["message"]
            = memberOr(parsed, "message", Json(std::string("Failed to update payment status")));
        result["status_code"] = reply.status;
        result["raw_response"] = cj::toUtf8(reply.text());
        result["error_data"] = std::move(parsed);
        co_return result;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        reportFailure(QStringLiteral("payment status update"), error);
        Json result = Json::object();
        result["success"] = false;
        result["message"] = cj::toUtf8(QStringLiteral("Network error: ") + error);
        result["exception"] = cj::toUtf8(error);
        result["stack_trace"] = cj::toUtf8(captureStackTrace(1));
        co_return result;
    }
}

QCoro::Task<bool> ApiService::sendEBill(qint64 orderId)
{
    try {
        auto pending = post(QStringLiteral("/kiosk/order/") + QString::number(orderId)
                + QStringLiteral("/send-bill"),
            std::nullopt);
        const BackendReply reply = co_await std::move(pending);
        if (reply.status == 200)
            co_return true;
        reportFailure(QStringLiteral("e-bill"), statusDetail(reply));
    } catch (...) {
        reportFailure(QStringLiteral("e-bill"), errorText(std::current_exception()));
    }
    co_return false;
}

} // namespace corvanta

#include "support/fake_backoffice.h"
#include "support/fake_backoffice_pictures.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace kiosktest {

namespace {

const std::string kPrefix = "/api";

bool startsWith(const std::string &text, const std::string &prefix)
{
    // compare clips the count to the text's length, so a text shorter than the prefix simply
    // compares unequal and nothing throws.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A missing parameter, one that does not start with a number, or one too large for int gives the
// fallback. stoi stops at the first character that is not a digit, so "12x" reads as 12.
int intParam(const RecordedRequest &request, const std::string &name, int fallback)
{
    const auto value = request.param(name);
    if (!value)
        return fallback;
    try {
        return std::stoi(*value);
    } catch (...) {
        return fallback;
    }
}

} // namespace

FakeBackoffice::FakeBackoffice(int port)
    : m_server(port)
{ }

FakeBackoffice::~FakeBackoffice()
{
    // The server's threads answer from the members declared after it, which are destroyed
    // before it.
    m_server.stop();
}

QString FakeBackoffice::baseUrl() const
{
    return m_server.baseUrl() + QString::fromStdString(kPrefix);
}

// Static, so the helper functions in the cart and order files can build their replies with it too.
// Json is an ordered type, so the keys appear in the body in the order the code lists them.
ScriptedReply FakeBackoffice::json(int status, const Json &body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body.dump();
    reply.contentType = "application/json";
    return reply;
}

void FakeBackoffice::setReply(
    const std::string &method, const std::string &path, ScriptedReply reply)
{
    m_server.setReply(method, kPrefix + path, std::move(reply));
}

void FakeBackoffice::setJson(
    const std::string &method, const std::string &path, int status, const Json &body)
{
    setReply(method, path, json(status, body));
}

void FakeBackoffice::queueReply(
    const std::string &method, const std::string &path, ScriptedReply reply)
{
    m_server.queueReply(method, kPrefix + path, std::move(reply));
}

void FakeBackoffice::queueJson(
    const std::string &method, const std::string &path, int status, const Json &body)
{
    queueReply(method, path, json(status, body));
}

void FakeBackoffice::setHandler(
    const std::string &method, const std::string &path, LoopbackHttpServer::Handler handler)
{
    m_server.setHandler(method, kPrefix + path, std::move(handler));
}

std::vector<RecordedRequest> FakeBackoffice::requestsTo(const std::string &path) const
{
    return m_server.requestsTo(kPrefix + path);
}

void FakeBackoffice::serveOutlet(const QString &folder)
{
    std::map<std::string, Json> outlet;
    // These eight files are required. Everything is read into a local map first, so a missing or
    // broken file throws while the outlet served before is still untouched.
    for (const char *name : {"settings", "branch", "branding", "categories", "products",
             "outlet_menus", "special_groups", "kitchens"}) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        try {
            outlet[name] = Json::parse(file.readAll().toStdString());
        } catch (const Json::parse_error &) {
            throw std::runtime_error(path.toStdString() + " is not JSON");
        }
    }
    // The offers are optional: without the file the map has no "offers" entry, and answerCart then
    // works with empty rules.
    if (QFile offers(QDir(folder).filePath(QStringLiteral("offers.json"))); offers.exists()) {
        if (!offers.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + offers.fileName().toStdString());
        outlet["offers"] = Json::parse(offers.readAll().toStdString(), nullptr, false);
        if (outlet["offers"].is_discarded())
            throw std::runtime_error(offers.fileName().toStdString() + " is not JSON");
    }
    // Has to run before the products are dumped to text below, because the menu pages are built
    // from those texts and would otherwise miss what is changed here.
    for (auto &[name, data] : outlet)
        pointPicturesAt(data, baseUrl().toStdString());
    // The products move out of the map into their own shared object, and the emptied entry is
    // erased, so m_outlet has no "products" key afterwards.
    auto products = std::make_shared<const Json>(std::move(outlet["products"]));
    outlet.erase("products");
    std::vector<std::string> productTexts;
    // Each product is encoded once, here. Products that are not an array leave the list empty, and
    // the menu then has one page with no items.
    if (products->is_array()) {
        productTexts.reserve(products->size());
        for (const Json &product : *products)
            productTexts.push_back(product.dump());
    }
    auto texts = std::make_shared<const std::vector<std::string>>(std::move(productTexts));
    {
        // The lock covers only the swap, so requests being answered meanwhile see either the old
        // outlet or the new one. Clearing m_orders also restarts the order ids, which are derived
        // from its size. Scripts set earlier with scriptNextOrder or setPaymentScript stay in
        // force.
        std::lock_guard lock(m_mutex);
        m_folder = folder.toStdString();
        m_outlet = std::move(outlet);
        m_products = std::move(products);
        m_productTexts = std::move(texts);
        m_orders.clear();
        m_orderStates.clear();
        m_paymentUpdates.clear();
        m_eBills.clear();
    }
    loadStock(folder);
    // Installed last, so that the first request to reach answerOutlet finds the outlet and its
    // stock loaded. The handler captures this, which is why the destructor stops the server before
    // the members go.
    m_server.setFallback([this](const RecordedRequest &request) { return answerOutlet(request); });
}

std::vector<FakeBackoffice::Json> FakeBackoffice::placedOrders() const
{
    std::lock_guard lock(m_mutex);
    return m_orders;
}

// Tries the routes from top to bottom and returns at the first match; the helpers return an empty
// optional for a route that is not theirs. The helpers rely on the lock taken here and must not
// take m_mutex themselves.
ScriptedReply FakeBackoffice::answerOutlet(const RecordedRequest &request)
{
    // A unique_lock rather than a lock_guard, because the menu page route releases it early.
    std::unique_lock lock(m_mutex);
    const auto notFound = json(404, {{"success", false}, {"message", "Not found"}});
    if (!startsWith(request.path, kPrefix + "/"))
        return notFound;
    const std::string path = request.path.substr(kPrefix.size());
    const std::string &method = request.method;
    const auto ok = [](const Json &body) {
        return json(200, body);
    };

    if (method == "GET") {
        if (auto picture = answerPicture(m_folder, path))
            return *picture;
    }
    if (method == "GET" && path == "/frontend/item") {
        // The products never change once served; a page is made outside the lock.
        const std::shared_ptr<const std::vector<std::string>> kept = m_productTexts;
        // From here on only the shared pointer copied above may be used, not the members. It keeps
        // the texts alive even if serveOutlet replaces them while this page is being put together.
        lock.unlock();
        const std::vector<std::string> &products = *kept;
        const int perPage = std::max(1, intParam(request, "per_page", 100));
        const int total = int(products.size());
        // Rounds up: 250 products at 100 per page give (250 + 99) / 100 = 3 pages. An empty menu
        // still reports one page.
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        const int page = std::max(1, intParam(request, "page", 1));
        const Json meta = {{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage},
            {"total", total}};
        // The same text as the encoding of {"success": true, "data": [...], "meta": {...}}.
        const std::size_t first = std::size_t(std::min(total, (page - 1) * perPage));
        // Both ends are capped at the total. With 250 products at 100 per page, page 3 covers 200
        // to 250, and page 4 starts and ends at 250, which gives an empty list rather than an
        // error.
        const std::size_t end = std::size_t(std::min(total, page * perPage));
        ScriptedReply reply;
        reply.body = R"({"success":true,"data":[)";
        for (std::size_t i = first; i < end; ++i) {
            if (i > first)
                reply.body += ',';
            reply.body += products[i];
        }
        reply.body += R"(],"meta":)";
        reply.body += meta.dump();
        reply.body += '}';
        return reply;
    }
    if (method == "GET" && path == "/demo/session") {
        // Every outlet type shows this outlet's tenant: a demo of any kind runs on its menu.
        const auto outletType = request.param("outlet_type");
        if (!outletType || outletType->empty())
            return json(422, {{"status", false}, {"message", "outlet_type is required"}});
        const Json &branch = m_outlet["branch"];
        const Json tenant = branch.value("tenant", Json::object());
        return ok({{"status", true}, {"message", "Demo session ready"},
            {"data",
                {{"tenant_id", tenant.value("id", 1)}, {"subdomain", "demo"},
                    {"branch_id", branch.value("id", 1)}, {"device_id", 1},
                    {"device_type", "KIOSK"}}}});
    }
    if (method == "GET" && path == "/table/item-category")
        return ok({{"success", true}, {"data", m_outlet["categories"]}});
    if (method == "GET" && path == "/admin/outlet-menu/eligible")
        return ok({{"success", true}, {"data", m_outlet["outlet_menus"]}});
    if (method == "GET" && path == "/frontend/setting")
        return ok({{"success", true}, {"data", m_outlet["settings"]}});
    if (method == "GET" && startsWith(path, "/frontend/branch/show/")) {
        const Json &branch = m_outlet["branch"];
        // The rest of the path must equal the branch id written as text, so only this outlet's own
        // branch is found.
        if (path.substr(std::string("/frontend/branch/show/").size())
            != std::to_string(branch.value("id", 0)))
            return notFound;
        return ok({{"success", true}, {"data", branch}});
    }
    if (method == "GET" && path == "/admin/setting/branding")
        return ok({{"success", true}, {"data", m_outlet["branding"]}});
    if (method == "GET" && path == "/pos/kitchens")
        return ok({{"success", true}, {"data", m_outlet["kitchens"]}});
    // Sent as the file has it, without the "success" and "data" wrapper the neighbouring routes
    // add.
    if (method == "GET" && path == "/pos/special-groups")
        return ok(m_outlet["special_groups"]);
    if (auto reply = answerOrders(method, path, request))
        return *reply;
    if ((method == "POST" || method == "GET") && path == "/kiosk/check-item-availability") {
        // Parsing without exceptions: a body that is not JSON, as with a GET, is no object, and
        // the quantity becomes 1. A "quantity" in the query string wins over the one in the body.
        Json body = Json::parse(request.body, nullptr, false);
        Json quantity = body.is_object() ? body.value("quantity", Json(1)) : Json(1);
        if (const auto text = request.param("quantity"))
            quantity = intParam(request, "quantity", 1);
        return ok({{"available", true}, {"is_tracked", false}, {"available_quantity", "999.000"},
            {"requested_quantity", quantity}, {"message", "Item is available"},
            {"item", Json::object()}});
    }
    if (method == "POST" && path == "/cart/check-item")
        return answerStockCheck(request);
    if (auto cart = answerCart(method, path, request))
        return *cart;
    if (method == "POST" && path == "/device-logs/upload")
        return ok({{"success", true}, {"message", "Log received"}});
    return notFound;
}

} // namespace kiosktest

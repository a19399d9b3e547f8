#pragma once

#include "support/loopback_http_server.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kiosktest {

// The back-office as the kiosk sees it, on 127.0.0.1: every route lives below "/api", as on a
// real installation, so the kiosk's base address is baseUrl(). Replies are scripted per route
// (paths given without the "/api" prefix) and every request is logged. serveOutlet() makes it
// answer every kiosk call from an outlet's JSON files, which is what the sample back-office
// program runs.
class FakeBackoffice
{
public:
    using Json = nlohmann::ordered_json;

    // port 0: a free port.
    explicit FakeBackoffice(int port = 0);

    int port() const { return m_server.port(); }
    // "http://127.0.0.1:<port>/api"
    QString baseUrl() const;
    LoopbackHttpServer &server() { return m_server; }

    // Scripting; `path` is below "/api" ("/frontend/item").
    void setReply(const std::string &method, const std::string &path, ScriptedReply reply);
    void setJson(const std::string &method, const std::string &path, int status, const Json &body);
    void queueReply(const std::string &method, const std::string &path, ScriptedReply reply);
    void queueJson(
        const std::string &method, const std::string &path, int status, const Json &body);
    void setHandler(
        const std::string &method, const std::string &path, LoopbackHttpServer::Handler handler);
    std::vector<RecordedRequest> requestsTo(const std::string &path) const;
    std::vector<RecordedRequest> requests() const { return m_server.requests(); }

    static ScriptedReply json(int status, const Json &body);

    // Answers every kiosk call from the outlet in `folder` (see tools/sample_backoffice/data):
    // settings.json, branch.json, branding.json, categories.json, products.json,
    // outlet_menus.json, special_groups.json and kitchens.json. Raises std::runtime_error
    // naming the file that is missing or not JSON.
    void serveOutlet(const QString &folder);

    // The orders placed since serveOutlet, in order.
    std::vector<Json> placedOrders() const;

private:
    ScriptedReply answerOutlet(const RecordedRequest &request);

    LoopbackHttpServer m_server;
    mutable std::mutex m_mutex;
    std::map<std::string, Json> m_outlet; // file name without ".json" -> content
    std::vector<Json> m_orders;
    std::string m_folder; // the outlet's data folder, whose "pictures" it serves
};

} // namespace kiosktest

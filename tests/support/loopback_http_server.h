#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kiosktest {

// One part of a multipart/form-data body, in body order.
struct MultipartPart
{
    std::string name;
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
    std::string body;
};

// One request as the server received it.
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string target; // the path and query exactly as sent, parameters in their order
    std::multimap<std::string, std::string> params; // query parameters
    std::multimap<std::string, std::string> headers; // names as sent
    std::string body; // raw body; empty for multipart bodies, which arrive as `parts`
    std::vector<MultipartPart> parts; // multipart/form-data parts in body order

    std::optional<std::string> header(const std::string &name) const; // any letter case
    std::optional<std::string> param(const std::string &name) const;
};

// What the server answers on a route.
struct ScriptedReply
{
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long before answering; hang makes it wait until the server stops.
    std::chrono::milliseconds delay {0};
    bool hang = false;
};

// The parts of a multipart/form-data request, in order; empty for other requests.
std::vector<MultipartPart> parseMultipart(const RecordedRequest &request);

// An HTTP server on 127.0.0.1 (a free port) for tests and development tools: replies are
// scripted per method and path (a handler may build them from the request), and every
// request is logged with its headers and body (multipart bodies part by part, in order). It runs on
// threads of its own, so a test may block its own loop (or wait for a child process) while the
// server answers. A route without a script answers 404.
class LoopbackHttpServer
{
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;
    // Told of every request once its reply is ready, on a server thread: the status and how
    // long the server took from the whole request to the reply (scripted delays included).
    using Observer = std::function<void(
        const RecordedRequest &, int status, std::chrono::microseconds serverTime)>;

    // port 0: a free port; another port: exactly that one on 127.0.0.1 (raises when taken).
    explicit LoopbackHttpServer(int port = 0);
    // Stops the server: hanging replies are released, every thread is joined.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setReply(const std::string &method, const std::string &path, ScriptedReply reply);
    void setHandler(const std::string &method, const std::string &path, Handler handler);
    // Answers requests that no route and no queued reply matches (404 without one).
    void setFallback(Handler handler);
    void setObserver(Observer observer);
    // Replies used once each, in order, before the route's standing reply.
    void queueReply(const std::string &method, const std::string &path, ScriptedReply reply);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &path) const;
    std::size_t requestCount() const;
    void clearRequests();
    // Waits (running the caller's event loop) until at least `count` requests arrived.
    bool waitForRequests(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Stops early (the destructor does it otherwise).
    void stop();

private:
    void handle(const RecordedRequest &request, ScriptedReply &reply);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<RecordedRequest> m_requests;
    std::map<std::pair<std::string, std::string>, Handler> m_handlers;
    Handler m_fallback;
    Observer m_observer;
    std::map<std::pair<std::string, std::string>, std::vector<ScriptedReply>> m_queued;
};

} // namespace kiosktest

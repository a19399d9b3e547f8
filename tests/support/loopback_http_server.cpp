/*
 * Runs an HTTP server on its own thread and answers from scripts that a test can change while it
 * runs. The library's catch-all routes copy a request into a RecordedRequest, handle() logs it and
 * picks the reply, and the route code sends that back and tells the observer. Server threads and
 * the test's thread share the log, the scripts and the stop flag, all guarded by m_mutex. Handlers
 * and the observer are called with the mutex released, so they may call back into the server.
 */
#include "support/loopback_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace kiosktest {

namespace {

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

std::optional<std::string> RecordedRequest::header(const std::string &name) const
{
    // A linear search, since the map's own lookup is case-sensitive. If a header was sent several
    // times, the first match is returned.
    for (const auto &[key, value] : headers) {
        if (lower(key) == lower(name))
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::param(const std::string &name) const
{
    // The name must match exactly. A parameter sent with an empty value gives an empty string, an
    // absent one gives nullopt.
    const auto it = params.find(name);
    if (it == params.end())
        return std::nullopt;
    return it->second;
}

std::vector<MultipartPart> parseMultipart(const RecordedRequest &request)
{
    return request.parts;
}

LoopbackHttpServer::LoopbackHttpServer(int port)
    : m_server(std::make_unique<httplib::Server>())
{
    // Shared by all methods. `recorded` arrives with its body or parts already filled in; the rest
    // is copied here from the library's request.
    auto route
        = [this](const httplib::Request &req, httplib::Response &res, RecordedRequest recorded) {
              const auto started = std::chrono::steady_clock::now();
              recorded.method = req.method;
              recorded.path = req.path;
              recorded.target = req.target;
              for (const auto &[key, value] : req.params)
                  recorded.params.emplace(key, value);
              for (const auto &[key, value] : req.headers)
                  recorded.headers.emplace(key, value);
              ScriptedReply reply;
              // Blocks for a scripted delay or hang, so the time measured from `started` includes
              // it.
              handle(recorded, reply);
              res.status = reply.status;
              for (const auto &[key, value] : reply.headers)
                  res.set_header(key, value);
              // JSON goes out as "application/json; charset=utf-8", which the HTTP library
              // leaves uncompressed: it would otherwise answer a client that offers brotli
              // with brotli at its slowest setting (about 0.4 s per 100-product menu page).
              const std::string contentType = reply.contentType == "application/json"
                  ? std::string("application/json; charset=utf-8")
                  : reply.contentType;
              res.set_content(reply.body, contentType);
              Observer observer;
              {
                  // The observer is copied under the lock and called after it is released; calling
                  // it inside would deadlock as soon as it used a method that takes m_mutex.
                  std::lock_guard lock(m_mutex);
                  observer = m_observer;
              }
              if (observer)
                  observer(recorded, reply.status,
                      std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started));
          };
    auto withoutBody = [route](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest recorded;
        recorded.body = req.body;
        route(req, res, std::move(recorded));
    };
    // Bodies are read as they come: multipart ones part by part, so that tests see the
    // parts in the order they were sent.
    auto withBody = [route](const httplib::Request &req, httplib::Response &res,
                        const httplib::ContentReader &reader) {
        RecordedRequest recorded;
        if (req.is_multipart_form_data()) {
            // The first callback opens a part from its header, the second receives that part's
            // data, possibly in several pieces, and appends each to the newest part. Returning
            // true tells the library to go on reading.
            reader(
                [&recorded](const httplib::MultipartFormData &header) {
                    MultipartPart part;
                    part.name = header.name;
                    if (!header.filename.empty())
                        part.filename = header.filename;
                    if (!header.content_type.empty())
                        part.contentType = header.content_type;
                    recorded.parts.push_back(std::move(part));
                    return true;
                },
                [&recorded](const char *data, std::size_t length) {
                    if (!recorded.parts.empty())
                        recorded.parts.back().body.append(data, length);
                    return true;
                });
        } else {
            reader([&recorded](const char *data, std::size_t length) {
                recorded.body.append(data, length);
                return true;
            });
        }
        route(req, res, std::move(recorded));
    };
    // The patterns match every path, so the choice by path is left to handle().
    m_server->Get(".*", withoutBody);
    m_server->Delete(".*", withoutBody);
    m_server->Options(".*", withoutBody);
    m_server->Post(".*", withBody);
    m_server->Put(".*", withBody);
    m_server->Patch(".*", withBody);

    // One request per connection, so that stopping never waits for an idle client.
    m_server->set_keep_alive_max_count(1);
    m_server->set_keep_alive_timeout(1);
    // The HTTP library's own options add SO_REUSEPORT, with which a second server on the same
    // port starts as well and the kernel shares the requests out between the two. Only
    // SO_REUSEADDR here: a port in use is refused, a port left in TIME_WAIT is not.
    m_server->set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Cleared first, so that a failure which sets no errno is not reported with the reason of some
    // earlier call.
    errno = 0;
    if (port > 0)
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        // Saved at once, because building the strings below may change errno.
        const int error = errno;
        const std::string address
            = "127.0.0.1" + (port > 0 ? ":" + std::to_string(port) : std::string());
        if (error == EADDRINUSE)
            throw std::runtime_error(
                "port " + std::to_string(port) + " on 127.0.0.1 is in use by another program");
        throw std::runtime_error("cannot listen on " + address
            + (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    // The port is bound and m_port is set before the thread starts, so port() needs no lock.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits up to about one second (500 times 2 ms) for the accept loop, so that a stop() soon
    // after construction finds a running server.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        QThread::msleep(2);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::stop()
{
    {
        // Set under the mutex, so that a waiting reply cannot miss the change between testing the
        // flag and going to sleep. Waiters are woken before the join, which would otherwise wait
        // for a hanging reply. The joinable() test lets the destructor call this again after an
        // early stop.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LoopbackHttpServer::setReply(
    const std::string &method, const std::string &path, ScriptedReply reply)
{
    // Stored as a handler that returns a copy each time, so setReply and setHandler replace each
    // other for the same method and path.
    setHandler(method, path, [reply](const RecordedRequest &) { return reply; });
}

void LoopbackHttpServer::setHandler(
    const std::string &method, const std::string &path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[{method, path}] = std::move(handler);
}

void LoopbackHttpServer::setObserver(Observer observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void LoopbackHttpServer::setFallback(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(handler);
}

void LoopbackHttpServer::queueReply(
    const std::string &method, const std::string &path, ScriptedReply reply)
{
    std::lock_guard lock(m_mutex);
    m_queued[{method, path}].push_back(std::move(reply));
}

void LoopbackHttpServer::handle(const RecordedRequest &request, ScriptedReply &reply)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Logged before the reply is chosen, so a test can see a request whose answer is still
        // delayed or hanging.
        m_requests.push_back(request);
        auto &queue = m_queued[{request.method, request.path}];
        // Queued replies come first, then the route's handler, then the fallback. With A and B
        // queued and C as the standing reply, four requests get A, B, C, C. The path is compared
        // without its query.
        if (!queue.empty()) {
            reply = queue.front();
            queue.erase(queue.begin());
        } else if (const auto it = m_handlers.find({request.method, request.path});
                   it != m_handlers.end()) {
            handler = it->second;
        } else if (m_fallback) {
            handler = m_fallback;
        } else {
            reply.status = 404;
            reply.body = "{\"message\":\"no route\"}";
        }
    }
    if (handler)
        reply = handler(request);
    if (reply.hang || reply.delay.count() > 0) {
        // Waiting on the condition releases the mutex, so other requests are served meanwhile. A
        // hang takes precedence over a delay, and stop() ends both early.
        std::unique_lock lock(m_mutex);
        if (reply.hang)
            m_stopped.wait(lock, [this] { return m_stopping; });
        else
            m_stopped.wait_for(lock, reply.delay, [this] { return m_stopping; });
    }
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, which stays valid while server threads go on adding requests.
    return m_requests;
}

std::vector<RecordedRequest> LoopbackHttpServer::requestsTo(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> matching;
    for (const auto &request : m_requests) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

std::size_t LoopbackHttpServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void LoopbackHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    QDeadlineTimer deadline(timeout);
    // `count` is the total logged since the last clearRequests(), not the number of new ones: with
    // 3 logged, waiting for one more takes a count of 4.
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        // A client living on the calling thread needs its events processed to send anything. The
        // short sleep keeps the loop from spinning when there are none.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace kiosktest

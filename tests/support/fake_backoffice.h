#pragma once

#include "support/loopback_http_server.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // Stops the server before the outlet goes: a request still being answered finishes first.
    ~FakeBackoffice();
    FakeBackoffice(const FakeBackoffice &) = delete;
    FakeBackoffice &operator=(const FakeBackoffice &) = delete;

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

    // Answers every kiosk call from the outlet in `folder` (see tests/fixtures/outlet):
    // settings.json, branch.json, branding.json, categories.json, products.json,
    // outlet_menus.json, special_groups.json and kitchens.json, and the offer rules of
    // offers.json when the folder has one. Raises std::runtime_error naming the file that is
    // missing or not JSON.
    void serveOutlet(const QString &folder);

    // The orders placed since serveOutlet, in order.
    std::vector<Json> placedOrders() const;

    // Orders, payments, QR codes and e-bills (fake_backoffice_orders.cpp). A placed order gets
    // a full order record (201); "GET /kiosk/order/{id}" returns it, paid once its payment
    // update arrived. How the next placed order goes is scripted with scriptNextOrder.
    enum class QrOutcome { never, confirm, fail };
    struct OrderScript
    {
        QrOutcome qr = QrOutcome::never; // what its QR status reads after generation
        std::chrono::milliseconds replyDelay {0}; // the placement reply waits this long
        bool holdReply = false; // the placement reply never comes
        // The reply to the order's first payment update never comes: the update is held
        // before it is applied, or applied and its reply lost.
        enum class UpdateHold { none, beforeApplying, afterApplying };
        UpdateHold holdPaymentUpdate = UpdateHold::none;
    };
    void scriptNextOrder(OrderScript script);
    // How every QR generation and payment update goes from now on: generation replies wait
    // `generationDelay` (and say "success": false with `refusal` when one is given), payment
    // updates wait `paymentUpdateDelay`.
    struct PaymentScript
    {
        std::chrono::milliseconds generationDelay {0};
        std::optional<std::string> refusal;
        std::chrono::milliseconds paymentUpdateDelay {0};
    };
    void setPaymentScript(PaymentScript script);
    std::optional<Json> orderRecord(int orderId) const;
    std::vector<Json> paymentUpdates() const; // the accepted update bodies, in order
    std::vector<Json> heldPaymentUpdates() const; // the update bodies held unanswered, in order
    std::vector<int> eBills() const; // the order ids whose bill was sent
    // Marks the order's generated QR code paid; its transaction id, none when the order is
    // unknown or has no QR code.
    std::optional<std::string> confirmQrPayment(int orderId);
    // Called on a server thread after each QR generation, with the order's id and serial number.
    void onQrGenerated(std::function<void(int orderId, std::string serialNo)> callback);

private:
    struct OrderState
    {
        Json record;
        OrderScript script;
        std::optional<std::string> qrId;
        std::optional<std::string> transactionId;
        bool qrClosed = false;
        bool updateHeld = false; // the first payment update was held
    };

    ScriptedReply answerOutlet(const RecordedRequest &request);
    // The cart routes (analysis, coupons) from the outlet's offer rules; none for other
    // routes. Called with the mutex held. In fake_backoffice_cart.cpp.
    std::optional<ScriptedReply> answerCart(
        const std::string &method, const std::string &path, const RecordedRequest &request);
    std::optional<ScriptedReply> answerOrders(
        const std::string &method, const std::string &path, const RecordedRequest &request);
    Json orderRecordFor(const Json &body, int id) const;
    OrderState *findOrder(const std::string &reference);
    // The item check against the outlet's stock (fake_backoffice_stock.cpp).
    void loadStock(const QString &folder);
    ScriptedReply answerStockCheck(const RecordedRequest &request);

    LoopbackHttpServer m_server;
    mutable std::mutex m_mutex;
    std::map<std::string, Json> m_outlet; // file name without ".json" -> content
    // The outlet's products, kept apart and never changed once served: orders and carts are
    // checked against them, and pages of the menu are put together from their texts without
    // the lock, so that pages asked for at once are answered at once, and a page costs the
    // copying of its text rather than a new encoding of every product on it.
    std::shared_ptr<const Json> m_products = std::make_shared<const Json>(Json::array());
    std::shared_ptr<const std::vector<std::string>> m_productTexts
        = std::make_shared<const std::vector<std::string>>();
    std::vector<Json> m_orders;
    std::map<int, OrderState> m_orderStates;
    std::vector<OrderScript> m_nextScripts;
    PaymentScript m_paymentScript;
    std::vector<Json> m_paymentUpdates;
    std::vector<Json> m_heldUpdates;
    std::vector<int> m_eBills;
    std::function<void(int, std::string)> m_qrGenerated;
    std::string m_folder; // the outlet's data folder, whose "pictures" it serves
};

} // namespace kiosktest

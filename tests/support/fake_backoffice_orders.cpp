// The order, payment, QR and e-bill routes of the fake back-office: orders become full order
// records priced from the outlet's menu, and each order's QR payment follows its script.
#include "support/fake_backoffice.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace kiosktest {

namespace {

using Json = FakeBackoffice::Json;

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Rounds to two decimals. The tax is rounded with it line by line, and money() applies it before
// printing.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// Amount as the order record shows it, with the rupee sign in front, such as 105.00 for 105. The
// QR route cuts that sign off again to get the bare number, so the two have to change together.
std::string money(double amount)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", cents(amount));
    return std::string("\u20b9") + text;
}

// Takes a number as a JSON number or as text, since order bodies and menu files may hold either.
// Anything else, or text stod cannot read, gives the fallback.
double numberOf(const Json &value, double fallback = 0.0)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (...) { }
    }
    return fallback;
}

// Accepts digits only, so a sign or a space is refused. The limit of nine digits keeps the value
// at 999999999 or less, which fits an int, so stoi cannot throw.
std::optional<int> wholeNumber(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos
        || text.size() > 9)
        return std::nullopt;
    return std::stoi(text);
}

ScriptedReply reply(int status, const Json &body)
{
    return FakeBackoffice::json(status, body);
}

} // namespace

// Scripts form a queue: calling this twice scripts the next two orders, the first call applying to
// the first of them. An order placed when the queue is empty gets the default script.
void FakeBackoffice::scriptNextOrder(OrderScript script)
{
    std::lock_guard lock(m_mutex);
    m_nextScripts.push_back(script);
}

void FakeBackoffice::setPaymentScript(PaymentScript script)
{
    std::lock_guard lock(m_mutex);
    m_paymentScript = std::move(script);
}

// Returns a copy taken under the lock, so the caller's record does not change when a payment
// update arrives later.
std::optional<FakeBackoffice::Json> FakeBackoffice::orderRecord(int orderId) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_orderStates.find(orderId);
    if (found == m_orderStates.end())
        return std::nullopt;
    return found->second.record;
}

std::vector<FakeBackoffice::Json> FakeBackoffice::paymentUpdates() const
{
    std::lock_guard lock(m_mutex);
    return m_paymentUpdates;
}

std::vector<FakeBackoffice::Json> FakeBackoffice::heldPaymentUpdates() const
{
    std::lock_guard lock(m_mutex);
    return m_heldUpdates;
}

std::vector<int> FakeBackoffice::eBills() const
{
    std::lock_guard lock(m_mutex);
    return m_eBills;
}

void FakeBackoffice::onQrGenerated(std::function<void(int, std::string)> callback)
{
    std::lock_guard lock(m_mutex);
    m_qrGenerated = std::move(callback);
}

// Makes the QR status route report the code as paid. The order's own payment_status stays as it is
// until a payment update arrives. Calling it again returns the same transaction id.
std::optional<std::string> FakeBackoffice::confirmQrPayment(int orderId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_orderStates.find(orderId);
    if (found == m_orderStates.end() || !found->second.qrId)
        return std::nullopt;
    OrderState &state = found->second;
    if (!state.transactionId)
        state.transactionId = "pay_sample_" + std::to_string(orderId);
    return state.transactionId;
}

// A QR reference is the order id, or the last four characters of its serial number.
FakeBackoffice::OrderState *FakeBackoffice::findOrder(const std::string &reference)
{
    // An all-digit reference is tried as an order id first, and goes on to the serial numbers when
    // no such order exists: "001" is no order id but matches the end of "K-1001".
    if (const auto id = wholeNumber(reference)) {
        const auto found = m_orderStates.find(*id);
        if (found != m_orderStates.end())
            return &found->second;
    }
    for (auto &[id, state] : m_orderStates) {
        const std::string serial = state.record.value("order_serial_no", std::string());
        // The length test keeps the subtraction from wrapping around, and the empty reference is
        // excluded because it would match every serial number. When several orders match, the
        // lowest id wins, since the map is sorted by id.
        if (serial.size() >= reference.size() && !reference.empty()
            && serial.compare(serial.size() - reference.size(), reference.size(), reference) == 0)
            return &state;
    }
    return nullptr;
}

// Builds the full record from the order body and the menu. Line prices are taken as the body sends
// them; the menu supplies names, short codes, tax rates and the prices of extras sent without one.
// Called with the mutex held, and changes nothing.
FakeBackoffice::Json FakeBackoffice::orderRecordFor(const Json &body, int id) const
{
    const Json &products = *m_products;
    // Ids are compared as JSON values, so the number 5 and the text "5" are different. With no
    // match the line is still kept, named "Item" and the id, with no tax.
    const auto productFor = [&products](const Json &itemId) -> const Json * {
        for (const Json &product : products) {
            if (product.value("id", Json()) == itemId)
                return &product;
        }
        return nullptr;
    };

    Json items = Json::array();
    // The items arrive as JSON text inside a string and need a second parse. A list sent in any
    // other form, or text that does not parse, leaves the order without lines.
    if (body.value("items", Json()).is_string())
        items = Json::parse(body["items"].get<std::string>(), nullptr, false);
    if (!items.is_array())
        items = Json::array();

    Json orderItems = Json::array();
    double subtotal = 0.0;
    double totalTax = 0.0;
    int line = 0;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        const Json *product = productFor(item.value("item_id", Json()));
        const double total = numberOf(item.value("total_price", Json(0)));
        const double rate = product && product->contains("tax_group")
            ? numberOf((*product)["tax_group"].value("rate", Json(0)))
            : 0.0;
        // Tax is added on top of the price and rounded per line, so the total equals the sum of
        // the line amounts shown: 199.00 at 5 percent gives 9.95, and the line shows 208.95.
        const double tax = cents(total * rate / 100.0);
        subtotal += total;
        totalTax += tax;
        Json extras = Json::array();
        for (const Json &extra : item.value("item_extras", Json::array())) {
            double price = 0.0;
            // The price sent with the extra wins; otherwise the menu's extra of the same name
            // gives it, and an unknown extra shows 0. This is for display only: nothing is added
            // to the line total.
            if (extra.contains("price"))
                price = numberOf(extra["price"]);
            else if (product) {
                for (const Json &known : product->value("extras", Json::array())) {
                    if (known.is_object()
                        && known.value("name", Json()) == extra.value("name", Json()))
                        price = numberOf(known.value("price", Json(0)));
                }
            }
            extras.push_back({{"name", extra.value("name", Json(""))}, {"price", money(price)}});
        }
        Json variations = Json::array();
        for (const Json &variation : item.value("item_variations", Json::array()))
            variations.push_back({{"variation_name", variation.value("variation_name", Json(""))},
                {"name", variation.value("name", Json(""))}});
        Json orderItem = {{"id", id * 100 + ++line}, {"item_id", item.value("item_id", Json())},
            {"item_name",
                product ? product->value("name", Json(""))
                        : Json("Item " + item.value("item_id", Json()).dump())},
            {"short_code", product ? product->value("short_code", Json()) : Json()},
            {"quantity", item.value("quantity", Json(1))}, {"item_variations", variations},
            {"item_extras", extras}, {"combo_groups", item.value("combo_groups", Json::array())},
            {"instruction", item.value("instruction", Json(""))},
            {"weight_info",
                item.contains("weight")
                    ? Json(numberOf(item["weight"]) == 0 ? "" : item["weight"].dump() + " kg")
                    : Json("")},
            {"tax_pricing_type", "exclusive"}, {"total_without_tax_currency_price", money(total)},
            {"total_currency_price", money(total + tax)}};
        // The tax fields are left out altogether, rather than set to zero, for a line without tax.
        if (rate > 0) {
            orderItem["tax_name"] = "CGST + SGST";
            orderItem["tax_rate"] = rate;
            orderItem["tax_type"] = 10;
            orderItem["tax_currency_amount"] = money(tax);
        }
        orderItems.push_back(std::move(orderItem));
    }

    const double packaging = numberOf(body.value("packing_charges", Json(0)));
    const double discount = numberOf(body.value("discount", Json(0)))
        + numberOf(body.value("total_offer_discount", Json(0)));
    // With a subtotal of 200, tax 10, packaging 5 and discounts of 15 the total is 200. A discount
    // larger than the rest gives 0, not a negative total.
    const double total = std::max(0.0, subtotal + totalTax + packaging - discount);
    // at() because this method is const and operator[] could insert. The entry exists once
    // serveOutlet has run, since branch.json is one of the required files.
    const Json &branch = m_outlet.at("branch");
    const QDateTime now = QDateTime::currentDateTime();
    std::string seat;
    if (body.contains("seat_label"))
        seat = body.value("seat_screen", std::string()) + " "
            + body.value("seat_label", std::string());

    // Order 1001 gets serial number "K-1001" and token "1". The rounded total equals the total, so
    // the round-off is always 0. payment_status starts at 10; a payment update later sets it to 5
    // or 15.
    return {{"id", id}, {"order_serial_no", "K-" + std::to_string(id)},
        {"token", std::to_string(id % 1000)}, {"order_type", body.value("order_type", Json(10))},
        {"source_text", "Kiosk"}, {"seat_display", seat},
        {"order_date", now.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
        {"order_time", now.toString(QStringLiteral("HH:mm:ss")).toStdString()},
        {"branch",
            {{"id", branch.value("id", Json(1))}, {"name", branch.value("name", Json(""))},
                {"address", branch.value("address", Json(""))},
                {"phone", branch.value("phone", Json(""))}}},
        {"user", {{"phone", body.value("phone_number", Json(""))}}}, {"order_items", orderItems},
        {"applied_offers", Json::array()},
        {"cooking_instruction", body.value("cooking_instruction", Json(""))}, {"customer_note", ""},
        {"currency_symbol", "\u20b9"}, {"subtotal_currency_price", money(subtotal)},
        {"total_tax_currency_price", money(totalTax)}, {"delivery_charge_currency_price", money(0)},
        {"packaging_charge_currency_price", money(packaging)},
        {"total_currency_price", money(total)}, {"round_off_currency_price", money(0)},
        {"rounded_total_currency_price", money(total)}, {"payment_status", 10}};
}

// Called by answerOutlet with the mutex held, so it reads and changes the order members directly.
// Returns nothing for a route it does not know, and the caller goes on to its remaining routes.
std::optional<ScriptedReply> FakeBackoffice::answerOrders(
    const std::string &method, const std::string &path, const RecordedRequest &request)
{
    const std::string orderPath = "/kiosk/order/";
    if (method == "POST" && path == "/kiosk/order") {
        Json body = Json::parse(request.body, nullptr, false);
        // Checked before a script is taken from the queue, so a refused order uses up neither a
        // script nor an id.
        if (!body.is_object())
            return reply(422, {{"success", false}, {"message", "The order is not a JSON object"}});
        // Ids follow from the number of orders placed since serveOutlet: the first is 1001, the
        // second 1002.
        const int id = 1000 + int(m_orders.size()) + 1;
        OrderState state;
        if (!m_nextScripts.empty()) {
            state.script = m_nextScripts.front();
            m_nextScripts.erase(m_nextScripts.begin());
        }
        state.record = orderRecordFor(body, id);
        // placedOrders returns the body as the kiosk sent it, with the id and serial number added;
        // the priced record is kept separately in the order's state.
        Json placed = body;
        placed["id"] = id;
        placed["order_serial_no"] = state.record["order_serial_no"];
        m_orders.push_back(placed);
        ScriptedReply answer = reply(201,
            {{"success", true}, {"message", "Order placed successfully"}, {"data", state.record}});
        // The delay and the hang only mark the reply. The order is stored either way, so a test
        // can find it in placedOrders while the kiosk is still waiting for its answer.
        answer.delay = state.script.replyDelay;
        answer.hang = state.script.holdReply;
        m_orderStates[id] = std::move(state);
        return answer;
    }
    if (method == "POST" && startsWith(path, orderPath) && endsWith(path, "/send-bill")) {
        // The 10 is the length of "/send-bill". In "/kiosk/order/1001/send-bill" that leaves 27 -
        // 13 - 10 = 4 characters, "1001".
        const std::string id = path.substr(orderPath.size(), path.size() - orderPath.size() - 10);
        const auto number = wholeNumber(id);
        if (!number || !m_orderStates.count(*number))
            return reply(404, {{"success", false}, {"message", "Order not found"}});
        // Each accepted request is recorded, so a bill sent twice appears twice in eBills.
        m_eBills.push_back(*number);
        return reply(200, {{"success", true}, {"message", "Bill sent"}});
    }
    if (method == "GET" && startsWith(path, orderPath)) {
        const auto number = wholeNumber(path.substr(orderPath.size()));
        if (!number || !m_orderStates.count(*number))
            return reply(404, {{"success", false}, {"message", "Order not found"}});
        return reply(200, {{"success", true}, {"data", m_orderStates[*number].record}});
    }
    if (method == "POST" && path == "/frontend/customer/order/payment-update") {
        const Json body = Json::parse(request.body, nullptr, false);
        const Json ids = body.is_object() ? body.value("order_ids", Json()) : Json();
        if (!ids.is_array() || ids.empty())
            return reply(422, {{"success", false}, {"message", "order_ids is required"}});
        // All ids are checked before anything is changed, so an update naming one unknown order is
        // refused as a whole.
        for (const Json &id : ids) {
            if (!id.is_number_integer() || !m_orderStates.count(id.get<int>()))
                return reply(
                    422, {{"success", false}, {"message", "Unknown order id " + id.dump()}});
        }
        using Hold = OrderScript::UpdateHold;
        // The script of the first order in the list decides for the whole update. updateHeld makes
        // the hold happen once: when the kiosk sends the update again, it goes through and is
        // answered.
        OrderState &first = m_orderStates[ids.front().get<int>()];
        const Hold hold = first.updateHeld ? Hold::none : first.script.holdPaymentUpdate;
        first.updateHeld = first.updateHeld || hold != Hold::none;
        ScriptedReply answer = reply(200,
            {{"success", true}, {"applied", true}, {"message", "Payment updated successfully"},
                {"data", Json::object()}});
        answer.delay = m_paymentScript.paymentUpdateDelay;
        answer.hang = hold != Hold::none;
        if (answer.hang)
            m_heldUpdates.push_back(body);
        // An update held before applying ends here, with the orders unchanged and the body only in
        // m_heldUpdates. One held after applying continues, so its body ends up in both lists and
        // only the reply is lost.
        if (hold == Hold::beforeApplying)
            return answer;
        // Only the exact text "success" marks the orders as paid (5). Any other or missing status
        // sets 15.
        const bool success = body.value("payment_status", std::string()) == "success";
        for (const Json &id : ids)
            m_orderStates[id.get<int>()].record["payment_status"] = success ? 5 : 15;
        m_paymentUpdates.push_back(body);
        return answer;
    }
    const std::string generate = "/kiosk/payment/generate-qrcode/";
    if (method == "POST" && startsWith(path, generate)) {
        OrderState *state = findOrder(path.substr(generate.size()));
        if (!state)
            return reply(404, {{"success", false}, {"message", "Order not found"}});
        // 5 is the value a successful payment update sets. A payment that only the QR status
        // reports does not block a new code.
        if (state->record.value("payment_status", 0) == 5)
            return reply(400, {{"success", false}, {"message", "Order already paid"}});
        // A refusal goes out with HTTP status 200 and "success": false, so the kiosk has to read
        // the body to notice it. The order's earlier QR code, if any, is left as it was.
        if (m_paymentScript.refusal) {
            ScriptedReply refused
                = reply(200, {{"success", false}, {"message", *m_paymentScript.refusal}});
            refused.delay = m_paymentScript.generationDelay;
            return refused;
        }
        const int id = state->record["id"].get<int>();
        // Generating again gives the same code id, such as "qr_1001", but forgets an earlier
        // payment or closing, so the order's script plays out afresh.
        state->qrId = "qr_" + std::to_string(id);
        state->qrClosed = false;
        state->transactionId.reset();
        // With confirm the code reads as paid from the first status request. With never it stays
        // active until confirmQrPayment is called.
        if (state->script.qr == QrOutcome::confirm)
            state->transactionId = "pay_sample_" + std::to_string(id);
        else if (state->script.qr == QrOutcome::fail)
            state->qrClosed = true;
        // Drops the currency sign by its size in bytes, since it takes more than one, and leaves
        // the plain number the payment string needs.
        const std::string amount
            = state->record["rounded_total_currency_price"].get<std::string>().substr(
                std::string("\u20b9").size());
        // Runs with m_mutex held and before the reply goes out. The callback must not call a
        // method of this class that locks, such as confirmQrPayment, on this thread: the mutex is
        // not recursive and the call would never return.
        if (m_qrGenerated)
            m_qrGenerated(id, state->record["order_serial_no"].get<std::string>());
        ScriptedReply generated = reply(200,
            {{"success", true}, {"message", "QR Code generated successfully"},
                {"qr_code",
                    {{"id", *state->qrId}, {"gateway", "razorpay"}, {"image_url", nullptr},
                        {"qr_string",
                            "upi://pay?pa=sample@bank&pn=Sample%20Outlet&am=" + amount
                                + "&cu=INR&tr=" + std::to_string(id)}}}});
        generated.delay = m_paymentScript.generationDelay;
        return generated;
    }
    const std::string status = "/kiosk/payment/qrcode-status/";
    if (method == "GET" && startsWith(path, status)) {
        const std::string qrId = path.substr(status.size());
        for (auto &[id, state] : m_orderStates) {
            // An order without a QR code has an empty optional here, which never equals a text, so
            // it is passed over.
            if (state.qrId != qrId)
                continue;
            Json payments = Json::array();
            if (state.transactionId)
                payments.push_back({{"payment_id", *state.transactionId}});
            // A transaction id outweighs a closed code, so a code that was scripted to fail reads
            // as paid once confirmQrPayment has been called for it. Asking for the status changes
            // nothing.
            const bool paid = state.transactionId.has_value();
            return reply(200,
                {{"success", true}, {"message", "Status checked successfully"},
                    {"payment_status",
                        {{"is_paid", paid},
                            {"status", paid ? "paid" : (state.qrClosed ? "closed" : "active")},
                            {"payments", payments}}}});
        }
        return reply(404, {{"success", false}, {"message", "QR code not found"}});
    }
    return std::nullopt;
}

} // namespace kiosktest

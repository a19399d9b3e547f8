#include "support/fake_backoffice.h"

#include <QDir>
#include <QFile>

// The outlet's stock as the item check answers it: the items of "stock.json" (item id ->
// quantity on hand) refuse a quantity above their stock and report what is available; the
// items listed under "system_error_items" fail with a system error; the items of
// "refused_items" (item id -> reason) are in stock but refused with that reason; every other
// item is allowed.
namespace kiosktest {

void FakeBackoffice::loadStock(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("stock.json")));
    Json stock = Json::object();
    if (file.open(QIODevice::ReadOnly)) {
        stock = Json::parse(file.readAll().toStdString(), nullptr, false);
        if (!stock.is_object())
            throw std::runtime_error("stock.json of " + folder.toStdString() + " is not JSON");
    }
    std::lock_guard lock(m_mutex);
    m_outlet["stock"] = std::move(stock);
}

ScriptedReply FakeBackoffice::answerStockCheck(const RecordedRequest &request)
{
    const Json body = Json::parse(request.body, nullptr, false);
    // Called from answerOutlet, which holds the lock.
    const auto found = m_outlet.find("stock");
    const Json stock = found == m_outlet.end() ? Json::object() : found->second;
    const Json itemId = body.is_object() ? body.value("item_id", Json()) : Json();
    const Json quantity = body.is_object() ? body.value("quantity", Json(1)) : Json(1);
    if (!itemId.is_number_integer() || !quantity.is_number())
        return json(422, {{"status", false}, {"message", "item_id and quantity are required"}});
    const std::string key = std::to_string(itemId.get<long long>());
    const Json errors = stock.value("system_error_items", Json::array());
    for (const Json &entry : errors) {
        if (entry == Json(key))
            return json(400,
                {{"status", false}, {"message", "Stock service unavailable"},
                    {"data",
                        {{"can_add", false},
                            {"reason", "System error: stock service unavailable"}}}});
    }
    const Json items = stock.value("items", Json::object());
    const Json refused = stock.value("refused_items", Json::object());
    if (refused.is_object() && refused.contains(key))
        return json(400,
            {{"status", false}, {"message", "Item cannot be added"},
                {"data",
                    {{"can_add", false}, {"reason", refused[key]}, {"inventory_available", true},
                        {"available_quantity", items.value(key, Json(0))}}}});
    if (items.contains(key)) {
        const double available = items[key].get<double>();
        if (quantity.get<double>() > available)
            return json(400,
                {{"status", false}, {"message", "Insufficient stock"},
                    {"data",
                        {{"can_add", false},
                            {"reason", "Only " + items[key].dump() + " left in stock"},
                            {"inventory_available", false}, {"available_quantity", items[key]}}}});
    }
    return json(200,
        {{"status", true}, {"message", "Item can be added"},
            {"data", {{"can_add", true}, {"reason", ""}}}});
}

} // namespace kiosktest

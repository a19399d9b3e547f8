// Ordering: the order body for a 100-line cart of customised lines (sizes, crusts, toppings,
// extras, add-ons, combo choices, instructions), and the receipt and kitchen-ticket data maps of
// its 100-line order record (variations, extras, combos, taxes, two offers with free items).
// The aim is under 2 ms for the body and both maps together.

#include "bench_main.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/boxstore/box_store.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/receipt/receipt_data_helper.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace corvanta;
using Json = core::json::Json;

// Builds the cart side of the benchmark. Line i here and item i of recordOf100Lines share the name
// "Menu item i" and the quantity 1 + i % 3, in the same order, so a change to the count, names or
// quantities in one belongs in the other too.
QList<CartItem> cartOf100Lines()
{
    QList<CartItem> lines;
    for (int i = 0; i < 100; ++i) {
        CartItem line;
        line.id = QString::number(100 + i);
        line.name = QStringLiteral("Menu item %1").arg(i);
        // The price is text and differs from line to line: i = 7 gives "107.50".
        line.flatPrice = QStringLiteral("%1.50").arg(100 + i);
        line.quantity = 1 + i % 3;
        // Sizes alternate, and each fifth line (0, 5, 10 and so on, 20 in all) carries an
        // instruction while the others hold an empty string. The add-ons mix both shapes on
        // purpose of coverage: an object with a name and a bare string.
        line.customizations = {{"size", i % 2 ? "Large" : "Regular"}, {"crust", "Thin"},
            {"vegToppings", Json::array({"Olives", "Onion"})},
            {"extras", Json::array({"Extra cheese", "Jalapeno"})},
            {"addons", Json::array({{{"addon_item_name", "Coke"}}, "Fries"})},
            {"instruction", i % 5 ? "" : "Less spicy"},
            {"combo_groups",
                Json::array({{{"selections", Json::array({{{"item_name", "Cola"}}})}}})},
            {"variation_id", 500 + i}};
        lines.append(line);
    }
    return lines;
}

// Builds the order as a server reply would hold it, with amounts already formatted as currency
// text. The order totals are written by hand and agree with the items: 200 + i summed over 100
// lines is 24,950, the tax is 100 × 10 = 1,000, and together they make 25,950. Changing the line
// count or an item's amounts means working these out again.
Json recordOf100Lines()
{
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) {
        items.push_back({{"quantity", 1 + i % 3}, {"item_name", "Menu item " + std::to_string(i)},
            {"short_code", "MI" + std::to_string(i)},
            {"item_variations",
                Json::array({{{"variation_name", "Size"}, {"name", "Large"}},
                    {{"variation_name", "Crust"}, {"name", "Thin"}}})},
            {"item_extras",
                Json::array({{{"name", "Extra cheese"}, {"price", "₹30.00"}},
                    {{"name", "Coke"}, {"price", "₹40.00"}}})},
            {"combo_groups",
                Json::array({{{"selections",
                    Json::array({{{"item_name", "Cola"}, {"variation_name", "Small"}}})}}})},
            {"instruction", i % 5 ? "" : "Less spicy"}, {"tax_pricing_type", "exclusive"},
            {"total_without_tax_currency_price", "₹" + std::to_string(200 + i) + ".00"},
            {"total_currency_price", "₹" + std::to_string(210 + i) + ".00"},
            {"tax_name", "CGST + SGST"}, {"tax_rate", 5}, {"tax_type", 10},
            {"tax_currency_amount", "₹10.00"},
            {"tax_breakdown",
                Json::array({{{"tax_name", "CGST"}, {"tax_rate", 2.5}, {"tax_amount", 5.0}},
                    {{"tax_name", "SGST"}, {"tax_rate", 2.5}, {"tax_amount", 5.0}}})}});
    }
    // The two offers differ in shape: the first has a free item with a quantity and no
    // offer_details, the second has offer_details with a name of its own and a free item without a
    // quantity.
    return {{"id", 1001}, {"order_serial_no", "K-1001"}, {"token", "7"}, {"order_type", 20},
        {"order_date", "2026-12-14"}, {"order_time", "14:35:20"},
        {"branch", {{"name", "MG Road"}, {"address", "12 Harbour Street"}, {"phone", "+91 80"}}},
        {"order_items", items},
        {"applied_offers",
            Json::array(
                {{{"offer_name", "Combo Treat"}, {"discount_amount", 50},
                     {"free_items", Json::array({{{"item_name", "Cola"}, {"quantity", 2}}})}},
                    {{"offer_name", "Lunch"}, {"discount_amount", 30},
                        {"offer_details", {{"offer_name", "Lunch Offer"}}},
                        {"free_items", Json::array({{{"item_name", "Gulab Jamun"}}})}}})},
        {"subtotal_currency_price", "₹24,950.00"}, {"total_tax_currency_price", "₹1,000.00"},
        {"total_currency_price", "₹25,950.00"}, {"round_off_currency_price", "₹0.00"},
        {"rounded_total_currency_price", "₹25,950.00"}, {"payment_status", 5},
        {"currency_symbol", "₹"}};
}

// Sets up the services, cart and record once, outside the timed loop, so a pass measures only the
// order body, the completed record, the prepared fields and the two maps.
void OrderBodyAndPrintMaps(benchmark::State &state)
{
    auto &registry = platform::ServiceRegistry::instance();
    registry.reset();
    StoreInfoManager::setCachedStoreInfo(
        Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
    registry.put(std::make_unique<ApiService>(), true);
    // The registry is handed ownership through the unique_ptr; cart and payment are plain pointers
    // into it and must not be used after the reset at the end.
    auto *cart = registry.put(std::make_unique<CartController>(nullptr), true);
    registry.put(std::make_unique<AuthController>(), true);
    registry.put(std::make_unique<ContactController>(nullptr), true);
    registry.put(std::make_unique<PrinterProvider>(), true);
    auto *payment = registry.put(std::make_unique<PaymentController>(nullptr), true);
    registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
    // _createOrderPayload takes no arguments, so the cart has to be filled before the loop starts.
    cart->setItems(cartOf100Lines());
    const Json record = recordOf100Lines();
    const PaymentController::ReceiptContext context {
        QStringLiteral("Harbour"), std::nullopt, QStringLiteral("FL1"), QStringLiteral("29AB")};

    for (auto _ : state) {
        // The record as the kiosk holds it after the server's reply: its own, moved along.
        state.PauseTiming();
        // Each pass needs a fresh copy because completeFromPayload is given the record by move;
        // the copy is made with the timer paused so that it stays out of the figure.
        Json received = record;
        state.ResumeTiming();
        const Json body = payment->_createOrderPayload();
        // The order of steps matters: the body completes the record, the completed order yields
        // the prepared fields, and the receipt map takes both. The kitchen map needs only the
        // order and the tenant name.
        const Json order = KioskReceiptFields::completeFromPayload(std::move(received), body);
        const Json prepared
            = thermal_printing::ReceiptDataHelper::preparedFields(order, QStringLiteral("₹"));
        Json receipt = PaymentController::receiptDataMap(order, context, prepared);
        Json kitchen = PaymentController::kitchenDataMap(order, context.tenantName);
        benchmark::DoNotOptimize(receipt);
        benchmark::DoNotOptimize(kitchen);
    }
    registry.reset();
}
BENCHMARK(OrderBodyAndPrintMaps)->Unit(benchmark::kMillisecond)->Apply(kioskbench::once);

} // namespace

// Has its own start-up because the services need a scratch home and an application object in place
// before the benchmark runs.
int main(int argc, char **argv)
{
    // Declared before the application so that it is destroyed after it; the folder is deleted when
    // main returns.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt reads these rules when the application object is constructed, so they are set first. Info
    // and debug messages are silenced to keep logging out of the timings; warnings still show.
    qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it recognises from argv, so anything left besides the program
    // name is a mistyped or unsupported argument and ends the run before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The result is kept so that the box store can be closed and the library shut down before it
    // is returned.
    const int code = kioskbench::runSpecified();
    // The printer box the printer provider opened stays open in the process's box store: it is
    // closed (its lock file released) while its folder in the scratch home is still there.
    platform::BoxStore::instance().closeAll();
    benchmark::Shutdown();
    return code;
}

#pragma once

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/branch_model.h"
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/dining_order_response.h"
#include "corvantakiosk/models/outlet_menu_window.h"
#include "corvantakiosk/models/product.h"
#include "corvantakiosk/models/settings.h"
#include "corvantakiosk/services/api_response.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "core_package/json/json_value.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace corvanta {

// A back-office call that failed by its own test; the message is the one callers show or log.
class ApiError : public std::runtime_error
{
public:
    explicit ApiError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// An order the back-office accepted (status 200 or 201) in a reply the kiosk could not read
// as an order; `body` is the reply's text, so the caller can still continue that order.
class UnreadableOrderReply : public ApiError
{
public:
    UnreadableOrderReply(const QString &message, QString replyBody)
        : ApiError(message)
        , body(std::move(replyBody))
    { }
    QString body;
};

// The kiosk's client of the back-office REST API: one asynchronous operation per call. It holds
// no state; every call reads the base address, headers and store ids in force when it starts,
// and every call has a deadline (BackendHttp::Durations) after which it fails like a lost
// connection.
class ApiService
{
public:
    using Json = core::json::Json;

    // A list with the signature of the reply bytes it was read from, in hex (the menu's pages:
    // a content digest, platform::ContentDigest; the categories: BLAKE2b-256): the same bytes
    // give the same signature, so a caller can tell an unchanged list without reading it.
    struct ProductList
    {
        QByteArray signature;
        // How many products the list holds.
        qsizetype count = 0;
        // The products. A download that left its pages unread (MenuReading::whenAsked) has
        // them read on the pool when they are first asked for; every copy of the list shares
        // that one reading, and raises what it raised.
        QCoro::Task<QList<Product>> products() const;
        // Whether the products are made, or being read.
        bool isRead() const;

        struct Content;
        std::shared_ptr<Content> content;
    };
    struct CategoryList
    {
        QList<Category> categories;
        QByteArray signature;
    };

    // The menu, the categories and the branch are downloaded once for all callers whose calls
    // overlap, or that come within the installation's freshness window ("menu_freshness_ms")
    // after a download that succeeded; they share its result or its failure. Tests that change
    // the server's lists between calls forget the shared downloads.
    static void forgetSharedDownloads();

    // The menu windows the branch may use now; none on any failure.
    QCoro::Task<std::optional<QList<OutletMenuWindow>>> fetchEligibleOutletMenus();
    // Every page of the menu, each item once, sorted by name in code-unit order. Raises
    // ApiError "Failed to load products (page N, HTTP S)" on a failed page.
    QCoro::Task<QList<Product>> fetchProducts();
    // The same list with the signature of its pages' bytes, page by page in page order.
    QCoro::Task<ProductList> fetchProductList();
    // When a download of the menu makes its products. As they come (the default), each page
    // is read on the pool as soon as it is in, so the list is ready when the last page is.
    // When asked, each page is only checked and outlined (its items' keys, its last page),
    // and the pages are read when the list's products are first asked for: for a caller that
    // expects the menu it has stored, which the signature alone may tell unchanged. The
    // download's first caller chooses; the calls that share it take it as it is.
    enum class MenuReading { asTheyCome, whenAsked };

    // The same for the store named (tenant, branch, device) rather than the record in force:
    // asked for ahead of the record, it is the download that calls for the store share once
    // its record is in force.
    QCoro::Task<ProductList> fetchProductList(
        StoreInfoManager::StoreIdentity store, MenuReading reading = MenuReading::asTheyCome);
    // Raises ApiError "Failed to load categories" on a status other than 200.
    QCoro::Task<QList<Category>> fetchCategories();
    QCoro::Task<CategoryList> fetchCategoryList();
    QCoro::Task<CategoryList> fetchCategoryList(StoreInfoManager::StoreIdentity store);
    // Hands the settings to AppConfig::initializeSettings without waiting for it. Raises
    // ApiError "Failed to load settings" on a status other than 200.
    QCoro::Task<Settings> fetchSettings();
    // None on any failure.
    QCoro::Task<std::optional<BranchModel>> fetchBranchById(qint64 branchId);
    // The same download for the store named rather than the record in force, raising what made
    // the branch unavailable, unreported: asked for ahead of the record, as the menu above.
    QCoro::Task<BranchModel> fetchBranch(qint64 branchId, StoreInfoManager::StoreIdentity store);
    QCoro::Task<ApiResponse> getKitchens();
    QCoro::Task<ApiResponse> fetchBrandingSettings();
    // Raises ApiError with the reply's body text on a status other than 200 or 201, and
    // UnreadableOrderReply when an accepted reply does not read as an order.
    QCoro::Task<DiningOrderResponse> placeDiningOrder(Json order);
    // The reply's "data", or the whole reply without one. Raises ApiError
    // "Failed to get order details: S" on a status other than 200.
    QCoro::Task<Json> getOrderDetails(qint64 orderId);
    // The stock check: a result map, never raises. A whole quantity is sent as an integer, a
    // weighed one (in the product's unit) as a number with its fraction.
    QCoro::Task<Json> checkInventoryAvailability(qint64 branchId, QString itemId, double quantity);
    QCoro::Task<ApiResponse> generateQrCode(QString orderId);
    QCoro::Task<ApiResponse> checkQrCodeStatus(QString orderId);
    // A result map, never raises.
    QCoro::Task<Json> updatePaymentStatus(Json orderIds, QString paymentMethod,
        QString paymentStatus, QString transactionNo, double amount);
    // True on status 200 only.
    QCoro::Task<bool> sendEBill(qint64 orderId);

    // The request headers, for diagnostic lines only (print them with
    // BackendHttp::describeHeaders, which hides the secrets).
    static AppConfig::Headers _headers();
};

} // namespace corvanta

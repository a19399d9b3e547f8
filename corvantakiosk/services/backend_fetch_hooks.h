#pragma once

#include "core_package/json/json_value.h"
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/services/api_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace corvanta {

class SyncService;

// The special-groups endpoint answered with a status that is neither success nor "not offered".
class SpecialGroupsHttpError : public std::runtime_error
{
public:
    explicit SpecialGroupsHttpError(int status)
        : std::runtime_error("special-groups HTTP " + std::to_string(status))
        , m_status(status)
    { }
    int status() const { return m_status; }

private:
    int m_status;
};

// The two back-office fetches that the service set-up hands to the sync service.
class BackendFetchHooks
{
public:
    BackendFetchHooks() = delete;
    using Json = core::json::Json;

    // {"branch_id", "pos_settings"} of the store's branch; none without a branch, without a
    // branch reply or without POS settings in it.
    static QCoro::Task<std::optional<Json>> fetchBranchSettings(ApiService &api);

    // The server's special-groups reply with "branch_id" set to the store's branch; none without
    // a branch or when the server does not offer special groups (404, 405, 501). A body that is
    // not one JSON object raises std::runtime_error, any other failing status
    // SpecialGroupsHttpError; a time-out or a lost connection raises BackendNetworkError.
    static QCoro::Task<std::optional<Json>> fetchSpecialGroups();

    // Gives the sync service its two menu fetch hooks: the server's categories and products
    // (with their categories' tax data), converted to the local store's rows by the one
    // catalogue conversion, so the menu read back offline is the menu the server sent. The
    // start-up screen, the demo selector and the menu view model all install these. Each list
    // is asked for once per sync or prefetch: the products take their tax data from the
    // categories that the categories hook has just fetched, and ask for the categories
    // themselves only when they are fetched on their own. The products also come through the
    // sync service's rows hook, which makes no rows when the stored ones were made from the same
    // product pages and category list (same bytes).
    static void installMenuFetchHooks(SyncService &sync, std::shared_ptr<ApiService> api);

    // Starts making the local store's rows of a menu the start downloaded ahead, on the pool,
    // unless the stored rows were made from the same replies (`storedSource`) or the same rows
    // are being made already. The next products fetch of the same replies through the rows hook
    // takes them (or what making them raised) instead of making them itself; a fetch of other
    // replies lets them go, as does forgetRowsAhead.
    static void makeRowsAhead(ApiService::ProductList products, ApiService::CategoryList categories,
        QByteArray storedSource);
    static void forgetRowsAhead();

    // The server's category list (as received, sub-categories included) that these hooks
    // fetched last, when it was fetched within `seconds` for the store record in force; none
    // otherwise. `at` gets the time it was fetched. The menu view model takes it instead of
    // asking again.
    static std::optional<QList<Category>> categoriesFetchedWithin(
        qint64 seconds, std::optional<QDateTime> *at = nullptr);
    // Tests: forget it.
    static void forgetFetchedCategories();
};

} // namespace corvanta

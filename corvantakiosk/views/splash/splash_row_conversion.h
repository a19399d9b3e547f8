#pragma once

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/product.h"

#include "core_package/models/category.h"
#include "core_package/models/product.h"

#include <memory>

namespace corvanta {
class ApiService;
class SyncService;
} // namespace corvanta

// How the start-up screen (and the demo selector) store the downloaded menu: the categories and
// products as the sync service's fetch hooks hand them to the local store.
class SplashRowConversion
{
public:
    SplashRowConversion() = delete;

    static core::Category toStoredCategory(const Category &category);
    static core::Product toStoredProduct(const Product &product);

    // Gives the sync service the two menu fetch hooks that ask `api` and hand back stored rows.
    static void installMenuFetchHooks(
        corvanta::SyncService &sync, std::shared_ptr<corvanta::ApiService> api);
};

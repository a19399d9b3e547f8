#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/view_models/menu_filters.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class DatabaseService;

namespace corvanta {

// A list of products with what the menu's filters read of each, worked out once per list.
// Never changed once made: the menu view model, the offers controller, the product grid and
// the sheets hold the same one, and a new menu is a new catalogue.
struct MenuCatalogue
{
    QList<Product> products;
    std::vector<menu_filters::ProductFacts> facts;

    static std::shared_ptr<const MenuCatalogue> of(QList<Product> products);
    // The one empty catalogue.
    static const std::shared_ptr<const MenuCatalogue> &none();
};

// The catalogues the kiosk keeps in memory for the whole run, so that a menu view model made
// for each visit of the menu page takes what an earlier one (or the offers controller, or the
// start-up) already has instead of reading the local store or the back-office again:
// - the stored menu: the local store's products as the menu shows them, read once per change
//   of the store (DatabaseService::productsStamp says when that is);
// - the back-office's product list last fetched, with when and for which store record.
class CatalogueHolder
{
public:
    // The stored menu: the one in memory while the store has not changed since it was read,
    // else read now (and kept). Raises what the store raises.
    static QCoro::Task<std::shared_ptr<const MenuCatalogue>> stored(DatabaseService &database);
    // The stored menu when the one in memory is still the store's; null otherwise.
    static std::shared_ptr<const MenuCatalogue> storedIfCurrent(const DatabaseService &database);
    // Reads the stored menu of the registered (and opened) store into memory unless it is
    // there, `after` from now; a read already waiting or under way is not doubled. Never
    // raises. With `freshFor`, while the back-office's list is younger than that the read
    // waits until it is older, and a list that has gone stale is let go after the read.
    static void preloadStored(std::chrono::milliseconds after = std::chrono::milliseconds(0),
        std::chrono::seconds freshFor = std::chrono::seconds(0));

    // The back-office's list fetched within `seconds` for the store record in force; null when
    // there is none. `at` gets the time it was fetched.
    static std::shared_ptr<const MenuCatalogue> fetchedWithin(
        qint64 seconds, std::optional<QDateTime> *at = nullptr);
    // Keeps `products`, fetched just now from the back-office for the store record in force,
    // and returns them as a catalogue. A list that shares its data with the one kept (the same
    // download handed to two callers) keeps the catalogue already made.
    static std::shared_ptr<const MenuCatalogue> noteFetched(QList<Product> products);

    // Tests: forget both.
    static void resetForTests();
};

} // namespace corvanta

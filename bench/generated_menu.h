#pragma once

#include <nlohmann/json.hpp>

#include <random>

// Menu items as the menu API sends them, generated at the size of a large outlet for the
// benchmarks. The same random engine seed gives the same items on every run.
namespace generatedmenu {

using Json = nlohmann::ordered_json;

// One item of the paged menu reply, numbered `index` (its id is 100000 + index, a number for
// every third item and a text otherwise, as the API mixes them).
//
// Every item carries the fields the menu API always sends (texts, three picture addresses,
// prices, flags, tax group). As in a large outlet's catalogue, only some items are customisable:
// about 35 % have sizes (a tenth of them also crusts, with item attributes to match), 25 %
// extras, 20 % one or two modifier groups, 15 % add-ons, 30 % per-channel prices and 4 % are
// weighed.
Json menuItem(std::mt19937 &random, int index);

} // namespace generatedmenu

#pragma once

// The local store's boxes as the database service sees them: their names, their opening order,
// the ones that hold the menu together, and the process-wide state of opening them. For the
// service's own files only.

#include "platform/boxstore/box_key.h"

#include <QSet>
#include <QString>

#include <array>
#include <exception>

namespace local_store {

inline constexpr const char *kCategories = "categories";
inline constexpr const char *kProducts = "products";
inline constexpr const char *kVariations = "product_variations";
inline constexpr const char *kAddons = "product_addons";
inline constexpr const char *kBarcodeIndex = "product_barcode_index";
inline constexpr const char *kPluIndex = "product_plucode_index";
inline constexpr const char *kSyncMetadata = "sync_metadata";
inline constexpr const char *kCredentials = "cached_employee_credentials";
inline constexpr const char *kBranchSettings = "branch_settings";
inline constexpr const char *kSpecialGroups = "special_groups";
inline constexpr const char *kSnapshotKey = "snapshot";
// The meta entry of the menu's signature, in the products and categories boxes.
inline constexpr const char *kSignature = "menu_signature";
// The meta entry, in the products box, of the signature of the server's replies its rows were
// made from; empty when they were saved without one.
inline constexpr const char *kSourceSignature = "menu_source_signature";
// The meta entry, in the products box, of the generation of the menu in force: a save stages
// every box it changes under the next generation and makes it current with this one write.
inline constexpr const char *kMenuGeneration = "menu_generation";

// The boxes that hold one menu together: what a menu save changes at once.
inline bool isMenuBox(const char *name)
{
    for (const char *box : {kCategories, kProducts, kVariations, kAddons, kBarcodeIndex, kPluIndex,
             kBranchSettings, kSpecialGroups}) {
        if (qstrcmp(box, name) == 0)
            return true;
    }
    return false;
}

struct BoxSpec
{
    const char *name;
    platform::BoxValueType valueType;
};

// The boxes in their opening order.
inline constexpr std::array<BoxSpec, 27> kBoxes = {{
    {kCategories, platform::BoxValueType::map},
    {kProducts, platform::BoxValueType::map},
    {kVariations, platform::BoxValueType::map},
    {kAddons, platform::BoxValueType::map},
    {kBarcodeIndex, platform::BoxValueType::integer},
    {kPluIndex, platform::BoxValueType::integer},
    {"offers", platform::BoxValueType::map},
    {"offline_orders", platform::BoxValueType::map},
    {kSyncMetadata, platform::BoxValueType::text},
    {"print_records", platform::BoxValueType::map},
    {"kot_item_status", platform::BoxValueType::integer},
    {"aggregator_orders", platform::BoxValueType::map},
    {"dining_sections", platform::BoxValueType::map},
    {"dining_tables", platform::BoxValueType::map},
    {"pending_payment_updates", platform::BoxValueType::map},
    {"pending_served_by_updates", platform::BoxValueType::map},
    {"pending_customers", platform::BoxValueType::map},
    {"item_stocks", platform::BoxValueType::map},
    {"customers", platform::BoxValueType::map},
    {"customer_addresses", platform::BoxValueType::map},
    {"employees", platform::BoxValueType::map},
    {kCredentials, platform::BoxValueType::map},
    {"cached_orders", platform::BoxValueType::map},
    {"cached_order_details", platform::BoxValueType::map},
    {kBranchSettings, platform::BoxValueType::map},
    {"tax_groups", platform::BoxValueType::map},
    {kSpecialGroups, platform::BoxValueType::text},
}};

inline QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// What this process has done to its boxes so far.
struct OpenState
{
    bool initialized = false;
    // Set while an initialisation runs: a second caller waits for it rather than making a
    // second encryption key beside the first.
    bool initializing = false;
    bool checking = false;
    bool credentialsOpening = false;
    // Boxes whose integrity was checked in this run.
    QSet<QString> checked;
    // Menu boxes whose unfinished save has been finished or undone in this run.
    QSet<QString> settled;
};
OpenState &openState();

} // namespace local_store

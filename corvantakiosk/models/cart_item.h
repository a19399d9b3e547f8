#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// One line of the cart: what it copied from the product when it was made, how many, the
// customisations chosen and the unit price that applies. It never refers back to the product.
//
// The line is a value; the cart owns its lines and announces every change of a line's
// quantity or customisations through its own list, so screens follow the line there.
// `customizations` is a JSON map the cart and the line views may write into (an
// "instruction"); this record itself reads only "weight" and "unitType" from it.
struct CartItem
{
    using Json = core::json::Json;

    QString id; // the product's id
    QString name;
    QString description;
    QString coverImage;
    QString previewImage;
    QString thumbImage;
    QString flatPrice; // unit price as text; two decimals when the line set it itself
    QString currencyPrice; // unit price for display, currency sign included
    Json addons = Json::array();
    Json extras = Json::array();
    Json variations = Json::object(); // group name -> list
    Json customizations = Json::object();
    int quantity = 1;
    std::optional<double> weightedPrice; // a weighed line's price for its weight
    std::optional<QString> shortCode;
    int spiceLevel = 0; // 0 to 5
    // The product's tax type and tax group when the line was added (stored as "tax_type" and
    // "tax_group"), so that a restored cart, or a line whose product left the menu, keeps its
    // tax.
    std::optional<QString> taxType;
    std::optional<Json> taxGroup;

    // A plain line: `flatPrice` is `price` with two decimals when given, else the product's
    // flat price text unchanged.
    static CartItem fromProduct(const Product &product, std::optional<double> price = std::nullopt);

    // A line sold by measured weight (kilograms or litres): priced at the product's flat price
    // times the weight, with the customisations "weight", "unitType" and "unit". With a fixed
    // weight variant (a map of the product's "variant_weights") the line is priced at the
    // variant's "price" (0 when it does not read) and also keeps its "variation_id". The display
    // price begins with `currencySymbol`.
    static CartItem fromProductWithWeight(const Product &product, double weight,
        const QString &currencySymbol, const std::optional<Json> &variant = std::nullopt);

    // A customised line priced at `unitPrice`, which holds the whole configuration's price (a
    // fixed weight variant's included); the display price begins with `currencySymbol`.
    // Raises core::json::JsonFormatError when `unitPrice` does not read as a number.
    static CartItem fromProductWithCustomizations(const Product &product, Json customizations,
        const QString &unitPrice, const QString &currencySymbol);

    // The stored form of the saved cart. Raises core::json::JsonTypeError when a required text
    // is missing or a value has the wrong kind.
    static CartItem fromJson(const Json &map);
    Json toJson() const;

    // The unit price: the weighted price of a weighed line, else `flatPrice` read as a number
    // (0, with a console line, when it does not read).
    double numericPrice() const;
    double totalPrice() const;
    // `currencySymbol` + total with two decimals.
    QString formattedTotalPrice(const QString &currencySymbol) const;

    // The measured weight; none for a line without one or whose "weight" names a variant.
    std::optional<double> weight() const;
    bool isWeightedProduct() const;

    // Weight choices named like sizes ("Family", "Large") are variants, not measured weights.
    static bool _isWeightVariantName(const QString &text);

    friend bool operator==(const CartItem &, const CartItem &) = default;
};

#pragma once

#include "core_package/json/json_value.h"

#include <QList>
#include <QString>

#include <optional>

// The records of the back-office's cart analysis: the offers that apply to a cart, their free
// items and the recommendations. The reply is read strictly: every key is optional (a JSON
// null counts as missing), but a key that is present must have its kind, else the whole reply
// is refused with core::json::JsonTypeError. A whole number is a JSON number written without a
// fraction (3.0 is none).

struct CartOfferFreeItem
{
    qint64 itemId = 0;
    QString name;
    int quantity = 0; // the number sent, cut to a whole number

    static CartOfferFreeItem fromJson(const core::json::Json &map);
    friend bool operator==(const CartOfferFreeItem &, const CartOfferFreeItem &) = default;
};

struct CartOffer
{
    qint64 id = 0;
    QString name;
    QString type; // "percentage", "fixed_amount", "bogo", "combo", "tiered", ...
    double savingsAmount = 0.0;
    QList<CartOfferFreeItem> freeItems;
    double totalBenefit = 0.0;
    QString displayText;
    QString userMessage;
    bool stackable = true;

    static CartOffer fromJson(const core::json::Json &map);

    // Whether applying the offer puts a discount into the cart: "percentage", "fixed_amount",
    // "minimum_order", "first_order", "category_discount", "tiered" and "combo", in any case.
    // Only such offers count in the applied offers' total discount, so every discount put into
    // the cart is counted and deducted.
    bool isDiscountOffer() const;
    // "bogo", "buy_x_get_y", "free_item" and "combo", in any case.
    bool givesFreeItems() const;

    friend bool operator==(const CartOffer &, const CartOffer &) = default;
};

struct Recommendation
{
    QString type;
    QString message;
    double potentialSavings = 0.0;

    static Recommendation fromJson(const core::json::Json &map);
    friend bool operator==(const Recommendation &, const Recommendation &) = default;
};

struct CartAnalysisData
{
    QList<CartOffer> offers;
    QList<CartOffer> autoApplyOffers;
    std::optional<CartOffer> bestOffer;
    QList<Recommendation> recommendations;

    static CartAnalysisData fromJson(const core::json::Json &map);
};

struct CartAnalysisResponse
{
    bool status = false;
    CartAnalysisData data;

    // Raises core::json::JsonTypeError when the reply is not an object or a present key has
    // the wrong kind.
    static CartAnalysisResponse fromJson(const core::json::Json &reply);
};

#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>

// Small constructors for template elements, so that the built-in templates and the configured
// receipt read like their element lists and share one key order: the kind key, then "styles"
// (align, bold, size, word_wrap), then "condition".
namespace thermal_printing::template_elements {

using Json = nlohmann::ordered_json;

struct Style
{
    const char *align = nullptr;
    bool bold = false;
    std::optional<int> size;
    bool wordWrap = false;
};

inline Json styles(const Style &style)
{
    Json s = Json::object();
    if (style.align)
        s["align"] = style.align;
    if (style.bold)
        s["bold"] = true;
    if (style.size)
        s["size"] = *style.size;
    if (style.wordWrap)
        s["word_wrap"] = true;
    return s;
}

// The styles the templates use most.
inline constexpr Style center1 {"center", false, 1};
inline constexpr Style center1Bold {"center", true, 1};
inline constexpr Style center2Bold {"center", true, 2};
inline constexpr Style left1 {"left", false, 1};
inline constexpr Style left1Bold {"left", true, 1};
inline constexpr Style left1Wrap {"left", false, 1, true};
inline constexpr Style left1BoldWrap {"left", true, 1, true};
inline constexpr Style split1 {"split", false, 1};
inline constexpr Style split1Bold {"split", true, 1};

inline Json text(const std::string &content, const Style &style, const char *condition = nullptr)
{
    Json e = {{"text", content}, {"styles", styles(style)}};
    if (condition)
        e["condition"] = condition;
    return e;
}

// A text element without styles or condition.
inline Json plainText(const std::string &content)
{
    return Json {{"text", content}};
}

inline Json dashedLine(const char *condition = nullptr)
{
    Json e = {{"line", "dashed"}};
    if (condition)
        e["condition"] = condition;
    return e;
}

inline Json logo()
{
    return Json {{"logo", true}, {"styles", styles({"center", false, std::nullopt, false})}};
}

struct Column
{
    const char *text;
    int width;
    const char *align;
};

// Column headings are bold.
inline Json columns(std::initializer_list<Column> list)
{
    Json cols = Json::array();
    for (const Column &c : list) {
        cols.push_back({{"text", c.text}, {"width", c.width},
            {"styles", styles({c.align, true, std::nullopt, false})}});
    }
    return Json {{"columns", std::move(cols)}};
}

inline Json items(Json itemFormat)
{
    return Json {{"items", Json::array()}, {"item_format", std::move(itemFormat)}};
}

inline Json taxSummary()
{
    return Json {{"tax_summary", true}};
}

inline Json aggregatorCharges()
{
    return Json {{"aggregator_charges", true}};
}

// Which parts of the totals block a receipt shows; the built-in receipts show them all.
struct TotalsShown
{
    bool subtotal = true;
    bool taxDetail = true;
    bool charges = true; // delivery, service and packaging
    bool discount = true; // the discount and the applied offers
    bool paymentMethod = true;
};

// The receipt's totals block, from the subtotal to the line naming the aggregator: one block
// for the built-in receipts and the configured one.
inline void appendTotals(Json &t, bool narrow, const TotalsShown &shown = {})
{
    if (shown.subtotal)
        t.push_back(text("Subtotal|{subtotal}", split1));
    if (shown.taxDetail)
        t.push_back(taxSummary());
    t.push_back(aggregatorCharges());
    if (shown.charges) {
        t.push_back(text(narrow ? "Delivery|{delivery_fee}" : "Delivery Fee|{delivery_fee}", split1,
            "{delivery_fee}"));
        t.push_back(text("{service_charge_label}|{service_charge}", split1, "{service_charge}"));
        t.push_back(
            text("{packaging_charge_label}|{packaging_charge}", split1, "{packaging_charge}"));
    }
    if (shown.discount) {
        t.push_back(text("{discount_label}|{discount}", split1, "{discount}"));
        t.push_back(text("Offer: {applied_offers}", left1, "{applied_offers_show}"));
    }
    t.push_back(text("Loyalty Redeemed ({loyalty_points_used} pts)|-{loyalty_discount}", split1,
        "{loyalty_discount}"));
    t.push_back(dashedLine());

    t.push_back(text("Total|{total}", split1Bold));
    t.push_back(text("Rounded Total|{rounded_total}", split1Bold, "{round_off}"));
    t.push_back(
        text("Advance Collected|{advance_amount_formatted}", split1, "{advance_amount_formatted}"));
    t.push_back(
        text("Balance Collected|{balance_paid_formatted}", split1, "{balance_paid_formatted}"));
    t.push_back(text("Balance Due|{balance_due_formatted}", split1Bold, "{balance_due_formatted}"));
    t.push_back(text("Points Earned|{loyalty_points_earned}", split1, "{loyalty_points_earned}"));

    if (narrow) {
        t.push_back(plainText(""));
        if (shown.paymentMethod)
            t.push_back(text("Payment: {payment_status}", center1, "{payment_status}"));
    } else if (shown.paymentMethod) {
        t.push_back(text("{payment_status}: {payment_method}", center1, "{payment_method}"));
        t.push_back(text("{payment_status_only}", center1, "{payment_status_only}"));
    }
    t.push_back(text("Order via: {aggregator_name}", center1Bold, "{aggregator_name}"));
}

} // namespace thermal_printing::template_elements

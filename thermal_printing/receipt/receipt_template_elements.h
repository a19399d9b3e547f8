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

} // namespace thermal_printing::template_elements

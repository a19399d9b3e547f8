#pragma once

#include "kioskjson/json_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace core::json {

// Writes compact JSON text straight into a string, without building the value first: the text
// is the one dumpUtf8 gives for the value the same calls would have built (keys in writing
// order, 250.0 as a decimal, text that is not valid UTF-8 replaced rather than raised).
//
//     JsonWriter out(text);
//     out.beginObject();
//     out.key("item_id");
//     out.value(std::int64_t(7));
//     out.key("name");
//     out.value(nameValue); // any Json value, written whole
//     out.endObject();
//
// The caller keeps to JSON's shape: a key before each value in a map, none in a list.
class JsonWriter
{
public:
    explicit JsonWriter(std::string &out);
    ~JsonWriter();
    JsonWriter(const JsonWriter &) = delete;
    JsonWriter &operator=(const JsonWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    // How many elements (a list's values, a map's keys) the innermost open list or map has
    // had written so far.
    std::size_t elementCount() const { return m_elements.back(); }

    void value(const Json &value);
    void value(std::string_view text);
    void value(const char *text) { value(std::string_view(text)); }
    void value(const std::string &text) { value(std::string_view(text)); }
    void value(double number);
    void value(bool flag);
    template<typename Integer>
    requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) void value(
        Integer number)
    {
        separate();
        if constexpr (std::is_signed_v<Integer>)
            appendInteger(static_cast<std::int64_t>(number));
        else
            appendInteger(static_cast<std::uint64_t>(number));
    }
    void null();
    // A value already written as compact JSON text (by another JsonWriter, say).
    void rawValue(std::string_view jsonText);

private:
    void separate();
    void appendInteger(std::int64_t number);
    void appendInteger(std::uint64_t number);
    void writeBySerializer(const Json &value);
    // A text value or key; textValue, when given, is the same text as a Json value.
    void writeText(std::string_view text, const Json *textValue = nullptr);

    std::string &m_out;
    struct Serializer;
    std::unique_ptr<Serializer> m_serializer; // made when first needed
    // One entry per open map or list: how many elements have been written in it.
    std::vector<std::size_t> m_elements;
    bool m_afterKey = false;
};

} // namespace core::json

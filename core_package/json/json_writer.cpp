#include "core_package/json/json_writer.h"

#include <charconv>

namespace core::json {

// The JSON library's own writer, for what only it writes the library's way: decimals, and
// text that needs escaping or replacing. It appends to the same string as the plain writes
// around it.
struct JsonWriter::Serializer
{
    explicit Serializer(std::string &out)
        : writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
            Json::error_handler_t::replace)
    { }

    nlohmann::detail::serializer<Json> writer;
};

JsonWriter::JsonWriter(std::string &out)
    : m_out(out)
{ }

JsonWriter::~JsonWriter() = default;

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_elements.empty()) {
        if (m_elements.back() > 0)
            m_out.push_back(',');
        ++m_elements.back();
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out.push_back('{');
    m_elements.push_back(0);
}

void JsonWriter::endObject()
{
    m_elements.pop_back();
    m_out.push_back('}');
}

void JsonWriter::beginArray()
{
    separate();
    m_out.push_back('[');
    m_elements.push_back(0);
}

void JsonWriter::endArray()
{
    m_elements.pop_back();
    m_out.push_back(']');
}

void JsonWriter::key(std::string_view name)
{
    separate();
    writeText(name);
    m_out.push_back(':');
    m_afterKey = true;
}

void JsonWriter::writeBySerializer(const Json &value)
{
    if (!m_serializer)
        m_serializer = std::make_unique<Serializer>(m_out);
    m_serializer->writer.dump(value, false, false, 0);
}

void JsonWriter::writeText(std::string_view text, const Json *textValue)
{
    // Printable ASCII without a quote or a backslash is written as it is; anything else is
    // escaped (and invalid UTF-8 replaced) as the library's writer does it.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            writeBySerializer(textValue ? *textValue : Json(text));
            return;
        }
    }
    m_out.push_back('"');
    m_out.append(text);
    m_out.push_back('"');
}

void JsonWriter::appendInteger(std::int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_out.append(digits, end);
}

void JsonWriter::appendInteger(std::uint64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_out.append(digits, end);
}

void JsonWriter::value(const Json &value)
{
    separate();
    switch (value.type()) {
    case Json::value_t::string:
        writeText(value.get_ref<const std::string &>(), &value);
        break;
    case Json::value_t::number_integer:
        appendInteger(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        appendInteger(value.get<std::uint64_t>());
        break;
    default:
        writeBySerializer(value);
        break;
    }
}

void JsonWriter::value(std::string_view text)
{
    separate();
    writeText(text);
}

void JsonWriter::value(double number)
{
    separate();
    writeBySerializer(Json(number));
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::null()
{
    separate();
    m_out.append("null");
}

void JsonWriter::rawValue(std::string_view jsonText)
{
    separate();
    m_out.append(jsonText);
}

} // namespace core::json

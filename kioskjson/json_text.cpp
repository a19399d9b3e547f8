#include "kioskjson/json_text.h"

#include "kioskjson/simd_parse.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace core::json {

namespace ondemand = simdjson::ondemand;

namespace {

// The JSON library's reader run over a refused text only to say where the fault is, in the
// words it always used. It builds nothing and stops at the nesting limit.
class FaultFinder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(number_integer_t) { return true; }
    bool number_unsigned(number_unsigned_t) { return true; }
    bool number_float(number_float_t, const string_t &) { return true; }
    bool string(string_t &) { return true; }
    bool binary(binary_t &) { return true; }
    bool key(string_t &) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return leave(); }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        fault = position;
        return false;
    }

    std::optional<std::size_t> fault;
    bool tooDeep = false;

private:
    bool enter()
    {
        tooDeep = ++m_depth > jsonMaxDepth;
        return !tooDeep;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
};

// The byte count up to and including the bracket that opens one level more than allowed.
std::size_t depthFaultByte(std::string_view text)
{
    std::size_t depth = 0;
    bool inText = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > jsonMaxDepth)
                return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// Where the fault of a refused text is.
std::size_t faultByteOf(std::string_view utf8)
{
    if (utf8.size() > jsonMaxTextBytes)
        return jsonMaxTextBytes + 1;
    FaultFinder finder;
    Json::sax_parse(utf8.data(), utf8.data() + utf8.size(), &finder);
    if (finder.tooDeep)
        return depthFaultByte(utf8);
    if (finder.fault)
        return *finder.fault;
    // The library's reader takes a NUL byte for the end of the text; here it is a byte after
    // the value like any other.
    const std::size_t nul = utf8.find('\0');
    return nul == std::string_view::npos ? utf8.size() : nul + 1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number token without the white space after it.
std::string_view trimmed(std::string_view token)
{
    while (!token.empty()
        && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r'
            || token.back() == '\t'))
        token.remove_suffix(1);
    return token;
}

// Whether a number (out of a double's range) is tiny rather than huge: the power of ten of its
// first non-zero digit is negative.
bool belowOne(std::string_view number)
{
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    long long power = 0;
    const std::size_t point = mantissa.find('.');
    const std::size_t firstDigit = mantissa.find_first_of("123456789");
    if (firstDigit == std::string_view::npos)
        return true; // zero
    const std::size_t integerEnd = point == std::string_view::npos ? mantissa.size() : point;
    power = firstDigit < integerEnd ? (long long)(integerEnd - firstDigit) - 1
                                    : -(long long)(firstDigit - integerEnd);
    if (exponentAt != std::string_view::npos) {
        std::string_view exponent = number.substr(exponentAt + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent.remove_prefix(1);
        long long value = 0;
        for (const char digit : exponent)
            value = std::min<long long>(value * 10 + (digit - '0'), 1'000'000'000'000LL);
        power += negative ? -value : value;
    }
    return power < 0;
}

// The nearest double of a decimal number that simdjson has checked against the grammar. The
// value is computed here: simdjson's portable number reader (the one its on-demand walk is
// built with) misreads mantissas of more than 19 digits. A number too small for a double is
// zero, as the library reads it.
std::optional<double> decimalOf(std::string_view token)
{
    token = trimmed(token);
    double value = 0;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
    if (parsed.ptr != token.data() + token.size())
        return std::nullopt;
    if (parsed.ec == std::errc::result_out_of_range) {
        if (!belowOne(token))
            return std::nullopt;
        return token[0] == '-' ? -0.0 : 0.0;
    }
    if (parsed.ec != std::errc())
        return std::nullopt;
    return value;
}

// An integer too large for 64 bits, as the JSON library reads it: a decimal.
std::optional<double> wideInteger(std::string_view token)
{
    token = trimmed(token);
    std::size_t i = !token.empty() && token[0] == '-' ? 1 : 0;
    if (i == token.size() || (token[i] == '0' && token.size() > i + 1))
        return std::nullopt;
    for (; i < token.size(); ++i)
        if (!isDigit(token[i]))
            return std::nullopt;
    double value = 0;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != token.data() + token.size())
        return std::nullopt;
    return value;
}

// Whether a map holds a key more than once.
bool hasDuplicateKeys(const Json::object_t &members)
{
    if (members.size() <= 8) {
        for (auto later = members.begin() + 1; later < members.end(); ++later)
            for (auto earlier = members.begin(); earlier != later; ++earlier)
                if (earlier->first == later->first)
                    return true;
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const auto &member : members)
        if (!seen.insert(member.first).second)
            return true;
    return false;
}

// A key given twice keeps its first place and takes its last value.
void mergeDuplicateKeys(Json::object_t &members)
{
    Json::object_t merged;
    for (auto &member : members) {
        const auto found = merged.find(member.first);
        if (found != merged.end())
            found->second = std::move(member.second);
        else
            merged.Container::emplace_back(member.first, std::move(member.second));
    }
    members = std::move(merged);
}

// Whether the one token of a scalar document is one value and nothing more: simdjson does not
// look at what follows a number or literal when it stands alone ("falsee", "1x").
bool wholeScalar(std::string_view token)
{
    token = trimmed(token);
    switch (token.empty() ? '\0' : token[0]) {
    case 't':
        return token == "true";
    case 'f':
        return token == "false";
    case 'n':
        return token == "null";
    case '"':
        return true; // simdjson finds the end of a text itself
    default:
        break;
    }
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::size_t i = token[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < token.size() && isDigit(token[i]))
            ++i;
        return i - from;
    };
    if (i < token.size() && token[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == token.size();
}

// The text of a value's first token (with the white space after it).
std::optional<std::string_view> rawToken(ondemand::value &value)
{
    return value.raw_json_token();
}

std::optional<std::string_view> rawToken(ondemand::document &document)
{
    std::string_view token;
    if (document.raw_json_token().get(token))
        return std::nullopt;
    return token;
}

// A walk over one on-demand document: where it starts and whether the text ends after it.
class DocumentWalk
{
public:
    explicit DocumentWalk(const SimdText &text)
        : m_text(text)
    { }

    // After the walk: whether nothing but white space follows the document's value. A scalar
    // document is looked at through its token, which reaches to the next token or the end (the
    // iterator does not move past an integer that simdjson itself would not read).
    bool atEnd(ondemand::document &document)
    {
        if (!m_scalarToken)
            return SimdText::atEnd(document);
        const std::string_view all = m_text.text();
        return m_scalarToken->data() + m_scalarToken->size() == all.data() + all.size()
            && wholeScalar(*m_scalarToken);
    }

protected:
    // Before the walk: notes the token of a scalar document.
    bool begin(ondemand::document &document)
    {
        bool scalar = false;
        if (document.is_scalar().get(scalar))
            return false;
        if (scalar) {
            m_scalarToken = rawToken(document);
            if (!m_scalarToken)
                return false;
        }
        return true;
    }

    const SimdText &m_text;

private:
    std::optional<std::string_view> m_scalarToken;
};

// A number as the JSON library reads it: an integer that fits 64 bits stays an integer
// (unsigned unless written with a minus sign, "-0" included), every other number is a decimal.
struct NumberRead
{
    enum class Kind { unsignedInteger, signedInteger, decimal } kind = Kind::decimal;
    std::uint64_t unsignedValue = 0;
    std::int64_t signedValue = 0;
    double decimal = 0;
};

template<class V>
std::optional<NumberRead> readNumber(V &source)
{
    const std::optional<std::string_view> token = rawToken(source);
    if (!token)
        return std::nullopt;
    NumberRead read;
    ondemand::number number;
    if (source.get_number().get(number)) {
        // simdjson refuses integers beyond 64 bits; the library reads them as decimals.
        const std::optional<double> wide = wideInteger(*token);
        if (!wide)
            return std::nullopt;
        read.decimal = *wide;
        return read;
    }
    switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer: {
        const std::int64_t value = number.get_int64();
        if (value > 0 || (value == 0 && token->front() != '-')) {
            read.kind = NumberRead::Kind::unsignedInteger;
            read.unsignedValue = std::uint64_t(value);
        } else {
            read.kind = NumberRead::Kind::signedInteger;
            read.signedValue = value;
        }
        return read;
    }
    case ondemand::number_type::unsigned_integer:
        read.kind = NumberRead::Kind::unsignedInteger;
        read.unsignedValue = number.get_uint64();
        return read;
    case ondemand::number_type::floating_point_number: {
        const std::optional<double> decimal = decimalOf(*token);
        if (!decimal)
            return std::nullopt;
        read.decimal = *decimal;
        return read;
    }
    }
    return std::nullopt;
}

// Builds the value of an on-demand document, depth first.
class TreeBuilder : public DocumentWalk
{
public:
    using DocumentWalk::DocumentWalk;

    // The depth fault's byte, when the walk stopped for depth.
    std::optional<std::size_t> depthFault;

    // V is a document or a value: both answer the same questions.
    bool read(ondemand::document &document, Json &out, std::size_t depth)
    {
        return begin(document) && readValue(document, out, depth);
    }

private:
    template<class V>
    bool readValue(V &source, Json &out, std::size_t depth)
    {
        ondemand::json_type type;
        if (source.type().get(type))
            return false;
        switch (type) {
        case ondemand::json_type::array:
            return list(source, out, depth);
        case ondemand::json_type::object:
            return map(source, out, depth);
        case ondemand::json_type::string: {
            std::string_view text;
            if (source.get_string().get(text))
                return false;
            out = Json(std::string(text));
            return true;
        }
        case ondemand::json_type::number:
            return number(source, out);
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (source.get_bool().get(flag))
                return false;
            out = Json(flag);
            return true;
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            if (source.is_null().get(isNull) || !isNull)
                return false;
            out = Json(nullptr);
            return true;
        }
        }
        return false;
    }

    template<class V>
    bool tooDeep(V &source, std::size_t depth)
    {
        if (depth <= jsonMaxDepth)
            return false;
        const std::optional<std::string_view> token = rawToken(source);
        depthFault = m_text.offsetOf(token ? token->data() : m_text.text().data()) + 1;
        return true;
    }

    template<class V>
    bool list(V &source, Json &out, std::size_t depth)
    {
        if (tooDeep(source, depth))
            return false;
        ondemand::array items;
        if (source.get_array().get(items))
            return false;
        out = Json(Json::value_t::array);
        auto &list = out.get_ref<Json::array_t &>();
        for (auto item : items) {
            ondemand::value element;
            if (std::move(item).get(element))
                return false;
            list.emplace_back();
            if (!readValue(element, list.back(), depth + 1))
                return false;
        }
        return true;
    }

    template<class V>
    bool map(V &source, Json &out, std::size_t depth)
    {
        if (tooDeep(source, depth))
            return false;
        ondemand::object fields;
        if (source.get_object().get(fields))
            return false;
        out = Json(Json::value_t::object);
        auto &members = out.get_ref<Json::object_t &>();
        for (auto result : fields) {
            ondemand::field field;
            std::string_view key;
            if (std::move(result).get(field) || field.unescaped_key().get(key))
                return false;
            members.Container::emplace_back(std::string(key), Json());
            if (!readValue(field.value(), members.back().second, depth + 1))
                return false;
        }
        if (hasDuplicateKeys(members))
            mergeDuplicateKeys(members);
        return true;
    }

    template<class V>
    bool number(V &source, Json &out)
    {
        const std::optional<NumberRead> read = readNumber(source);
        if (!read)
            return false;
        switch (read->kind) {
        case NumberRead::Kind::unsignedInteger:
            out = Json(Json::number_unsigned_t(read->unsignedValue));
            break;
        case NumberRead::Kind::signedInteger:
            out = Json(Json::number_integer_t(read->signedValue));
            break;
        case NumberRead::Kind::decimal:
            out = Json(read->decimal);
            break;
        }
        return true;
    }
};

// A decimal as the JSON library writes it: as a single-precision number when that holds it
// exactly, else as a double.
void cborDecimal(std::string &out, double value)
{
    const auto single = static_cast<float>(value);
    const bool fits = value >= double(std::numeric_limits<float>::lowest())
        && value <= double(std::numeric_limits<float>::max());
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    int bytes = 8;
    if (fits && double(single) == value) {
        bits = std::bit_cast<std::uint32_t>(single);
        bytes = 4;
        out.push_back(static_cast<char>(0xfa));
    } else {
        out.push_back(static_cast<char>(0xfb));
    }
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

// Writes the CBOR of an on-demand document's value as it is walked, depth first; a container's
// head goes in front of its items once they are counted. The same reading as TreeBuilder's.
class CborWriter : public DocumentWalk
{
public:
    CborWriter(const SimdText &text, std::string &out)
        : DocumentWalk(text)
        , m_out(out)
    { }

    bool read(ondemand::document &document, bool &empty)
    {
        return begin(document) && readValue(document, 1, &empty);
    }

private:
    template<class V>
    bool readValue(V &source, std::size_t depth, bool *empty = nullptr)
    {
        ondemand::json_type type;
        if (source.type().get(type))
            return false;
        if (empty)
            *empty = false;
        switch (type) {
        case ondemand::json_type::array:
            return list(source, depth, empty);
        case ondemand::json_type::object:
            return map(source, depth, empty);
        case ondemand::json_type::string: {
            std::string_view text;
            if (source.get_string().get(text))
                return false;
            appendCborText(m_out, text);
            return true;
        }
        case ondemand::json_type::number:
            return number(source);
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (source.get_bool().get(flag))
                return false;
            m_out.push_back(static_cast<char>(flag ? 0xf5 : 0xf4));
            return true;
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            if (source.is_null().get(isNull) || !isNull)
                return false;
            m_out.push_back(static_cast<char>(0xf6));
            if (empty)
                *empty = true;
            return true;
        }
        }
        return false;
    }

    void head(std::size_t at, unsigned char major, std::uint64_t count)
    {
        std::string made;
        appendCborHead(made, major, count);
        m_out.insert(at, made);
    }

    template<class V>
    bool list(V &source, std::size_t depth, bool *empty)
    {
        if (depth > jsonMaxDepth)
            return false;
        ondemand::array items;
        if (source.get_array().get(items))
            return false;
        const std::size_t at = m_out.size();
        std::uint64_t count = 0;
        for (auto item : items) {
            ondemand::value element;
            if (std::move(item).get(element) || !readValue(element, depth + 1))
                return false;
            ++count;
        }
        head(at, 4, count);
        if (empty)
            *empty = count == 0;
        return true;
    }

    template<class V>
    bool map(V &source, std::size_t depth, bool *empty)
    {
        if (depth > jsonMaxDepth)
            return false;
        ondemand::object fields;
        if (source.get_object().get(fields))
            return false;
        const std::size_t at = m_out.size();
        // Views into the parser's unescaped texts, which last as long as the document.
        std::vector<std::string_view> keys;
        for (auto result : fields) {
            ondemand::field field;
            std::string_view key;
            if (std::move(result).get(field) || field.unescaped_key().get(key))
                return false;
            keys.emplace_back(key);
            appendCborText(m_out, key);
            if (!readValue(field.value(), depth + 1))
                return false;
        }
        // A key given twice: the library keeps its first place with its last value, which
        // the walk cannot write in one pass.
        if (keys.size() > 1) {
            std::sort(keys.begin(), keys.end());
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
                return false;
        }
        head(at, 5, keys.size());
        if (empty)
            *empty = keys.empty();
        return true;
    }

    template<class V>
    bool number(V &source)
    {
        const std::optional<NumberRead> read = readNumber(source);
        if (!read)
            return false;
        switch (read->kind) {
        case NumberRead::Kind::unsignedInteger:
            appendCborHead(m_out, 0, read->unsignedValue);
            break;
        case NumberRead::Kind::signedInteger:
            if (read->signedValue >= 0)
                appendCborHead(m_out, 0, std::uint64_t(read->signedValue));
            else
                appendCborHead(m_out, 1, std::uint64_t(-1 - read->signedValue));
            break;
        case NumberRead::Kind::decimal:
            cborDecimal(m_out, read->decimal);
            break;
        }
        return true;
    }

    std::string &m_out;
};

} // namespace

bool appendJsonTextAsCbor(std::string_view utf8, std::string &out, bool *empty)
{
    const std::size_t before = out.size();
    SimdText text(utf8);
    ondemand::document document;
    if (!text.iterate().get(document)) {
        CborWriter writer(text, out);
        bool isEmpty = false;
        if (writer.read(document, isEmpty) && writer.atEnd(document)) {
            if (empty)
                *empty = isEmpty;
            return true;
        }
    }
    out.resize(before);
    return false;
}

std::optional<Json> readJsonText(std::string_view utf8, std::size_t *faultByte)
{
    std::optional<std::size_t> fault;
    {
        SimdText text(utf8);
        ondemand::document document;
        if (!text.iterate().get(document)) {
            TreeBuilder builder(text);
            Json value;
            if (builder.read(document, value, 1) && builder.atEnd(document))
                return value;
            fault = builder.depthFault;
        }
    }
    if (faultByte)
        *faultByte = fault ? *fault : faultByteOf(utf8);
    return std::nullopt;
}

void appendCborHead(std::string &out, unsigned major, std::uint64_t argument)
{
    const auto type = static_cast<unsigned char>(major << 5);
    if (argument <= 0x17) {
        out.push_back(static_cast<char>(type | argument));
        return;
    }
    int bytes = 8;
    unsigned char size = 0x1b;
    if (argument <= 0xff) {
        bytes = 1;
        size = 0x18;
    } else if (argument <= 0xffff) {
        bytes = 2;
        size = 0x19;
    } else if (argument <= 0xffffffffULL) {
        bytes = 4;
        size = 0x1a;
    }
    out.push_back(static_cast<char>(type | size));
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((argument >> shift) & 0xff));
}

void appendCborText(std::string &out, std::string_view utf8)
{
    appendCborHead(out, 3, utf8.size());
    out.append(utf8);
}

} // namespace core::json

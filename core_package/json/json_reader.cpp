/*
 * Parses UTF-8 JSON text into a Json value by recursive descent in one pass, giving up at the
 * first fault. Reader moves one cursor, m_at, forward through the text; value picks the parsing
 * step from the first byte, and map and list call value again for what they hold. Open maps and
 * lists share growing lists for their finished members and cut them back on closing. A failed step
 * ends the whole read, so nothing is restored on failure, and readJsonText reports where the
 * cursor stood. readJsonTextGeneral goes through the JSON library's own parser instead.
 */
#include "core_package/json/json_reader.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace core::json {

namespace {

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a byte that is no hex digit; hex4 relies on the negative value to stop.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits the code point into groups of six bits, lowest last, each in a byte marked 0x80, under a
// lead byte that tells the length. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
// Surrogates are not checked here; escape rejects or combines them first.
void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

// Eight bytes at a time: does the word hold a quote, a backslash, a control character or a
// byte of a multi-byte sequence? (It may say yes wrongly for bytes after a true hit; the byte
// loop then looks at them one by one.)
bool needsCloserLook(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Subtracting 1 from a zero byte borrows and sets its high bit, while ~v drops bytes whose
    // high bit was set before.
    const auto hasZeroByte = [](std::uint64_t v) {
        return (v - ones) & ~v & highs;
    };
    // XOR with a word full of quotes turns each quote byte into zero, which hasZeroByte then
    // finds.
    const std::uint64_t quote = hasZeroByte(word ^ (ones * '"'));
    const std::uint64_t backslash = hasZeroByte(word ^ (ones * '\\'));
    // A byte below 0x20 wraps when 0x20 is taken away: 0x0A becomes 0xEA, whose high bit is new,
    // while 'A' (0x41) becomes 0x21 and is passed over.
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    return (quote | backslash | control | (word & highs)) != 0;
}

// Serves for one text and one call of document. It holds pointers into the text, which must
// outlive it; the Json it returns owns its strings.
class Reader
{
public:
    Reader(std::string_view text)
        : m_at(reinterpret_cast<const unsigned char *>(text.data()))
        , m_begin(m_at)
        , m_end(m_at + text.size())
    {
        // Starting capacity, not a limit; it spares small documents the early regrowth of the
        // lists.
        m_keys.reserve(256);
        m_values.reserve(256);
    }

    std::optional<Json> document()
    {
        // A byte order mark may open the text.
        if (m_end - m_at >= 3 && m_at[0] == 0xEF && m_at[1] == 0xBB && m_at[2] == 0xBF)
            m_at += 3;
        skipSpace();
        Json result;
        if (!value(result))
            return std::nullopt;
        skipSpace();
        // Anything but white space after the value fails the read, so "1 2" gives none rather than
        // 1.
        if (m_at != m_end)
            return std::nullopt;
        return result;
    }

    // Counted from the first byte of the text, a byte order mark included.
    std::size_t offset() const { return std::size_t(m_at - m_begin); }

private:
    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // Expects m_at on the first byte of the value: the callers skip white space before the call,
    // and again after it. Empty text or a cut-off member ends at the first test.
    bool value(Json &out)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            ++m_at;
            return map(out);
        case '[':
            ++m_at;
            return list(out);
        case '"': {
            ++m_at;
            std::string text;
            if (!string(text))
                return false;
            out = Json(std::move(text));
            return true;
        }
        case 't':
            return literal("true", Json(true), out);
        case 'f':
            return literal("false", Json(false), out);
        case 'n':
            return literal("null", Json(nullptr), out);
        default:
            if (*m_at == '-' || isDigit(*m_at))
                return number(out);
            return false;
        }
    }

    // Compares only as many bytes as the word has. In "trueish" the word matches, and the caller
    // then fails on the "i", which is neither a separator nor the end.
    bool literal(std::string_view word, Json &&meaning, Json &out)
    {
        if (std::size_t(m_end - m_at) < word.size()
            || std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        out = std::move(meaning);
        return true;
    }

    bool map(Json &out)
    {
        // Counts maps and lists open at once and so bounds the recursion, which would otherwise
        // exhaust the stack on deeply nested text. It is lowered again only when a map or list
        // closes properly.
        if (++m_depth > jsonReaderMaxDepth)
            return false;
        skipSpace();
        if (m_at < m_end && *m_at == '}') {
            ++m_at;
            --m_depth;
            out = Json::object();
            return true;
        }
        // Members gather in lists shared by every open map, so each map is built once, at
        // its final size.
        const std::size_t firstKey = m_keys.size();
        const std::size_t firstValue = m_values.size();
        for (;;) {
            if (m_at == m_end || *m_at != '"')
                return false;
            ++m_at;
            // Key and member stay in locals until the member is complete, because nested maps and
            // lists use the tail of the shared lists meanwhile. In {"a":{"b":1}} the entry for "b"
            // is added and removed before "a" is added.
            std::string key;
            if (!string(key))
                return false;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return false;
            ++m_at;
            skipSpace();
            Json member;
            if (!value(member))
                return false;
            m_keys.push_back(std::move(key));
            m_values.push_back(std::move(member));
            skipSpace();
            if (m_at == m_end)
                return false;
            if (*m_at == ',') {
                ++m_at;
                // The loop then insists on a quote, so a comma before the closing brace, as in
                // {"a":1,}, fails.
                skipSpace();
                continue;
            }
            if (*m_at != '}')
                return false;
            ++m_at;
            break;
        }

        Json result(Json::value_t::object);
        auto &members = result.get_ref<Json::object_t &>();
        members.reserve(m_keys.size() - firstKey);
        // Looked for once beforehand, so that the usual map without repeated keys is filled
        // without a search for each member.
        const bool duplicates = hasDuplicateKeys(firstKey);
        // Keys and values need separate indexes because list items sit in m_values too: in
        // [5,{"a":1}] the map's first key is at 0 but its first value is at 1.
        for (std::size_t k = firstKey, v = firstValue; k < m_keys.size(); ++k, ++v) {
            if (duplicates) {
                // A key given twice keeps its first place and takes its last value.
                auto found = members.find(m_keys[k]);
                if (found != members.end()) {
                    // {"a":1,"b":2,"a":3} thus becomes a = 3, b = 2, in that order.
                    found->second = std::move(m_values[v]);
                    continue;
                }
            }
            // Appends straight to the underlying container, without a look-up of the key; that is
            // sound only because repeated keys were dealt with above.
            members.Container::emplace_back(std::move(m_keys[k]), std::move(m_values[v]));
        }
        // Cuts both lists back to their length at the opening brace, so that the enclosing map or
        // list finds its own entries at the tail. The capacity remains for the next map.
        m_keys.erase(m_keys.begin() + std::ptrdiff_t(firstKey), m_keys.end());
        m_values.erase(m_values.begin() + std::ptrdiff_t(firstValue), m_values.end());
        out = std::move(result);
        --m_depth;
        return true;
    }

    // Looks at the keys from firstKey to the end of m_keys, which belong to the map being closed.
    // Up to eight keys are compared pair by pair, at most 28 comparisons, which needs no hashing
    // or table.
    bool hasDuplicateKeys(std::size_t firstKey)
    {
        const std::size_t count = m_keys.size() - firstKey;
        if (count <= 8) {
            for (std::size_t i = firstKey + 1; i < m_keys.size(); ++i)
                for (std::size_t j = firstKey; j < i; ++j)
                    if (m_keys[i] == m_keys[j])
                        return true;
            return false;
        }
        // Larger maps: an open-addressed table of key indexes.
        constexpr std::uint32_t vacant = std::numeric_limits<std::uint32_t>::max();
        // A power of two, so that a mask can replace the division, and at least twice the key
        // count, so that probing meets a vacant slot. Nine keys give bit_ceil(18) = 32 slots.
        const std::size_t tableSize = std::bit_ceil(count * 2);
        m_slots.assign(tableSize, vacant);
        const std::hash<std::string_view> hash;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string &key = m_keys[firstKey + i];
            std::size_t slot = hash(key) & (tableSize - 1);
            while (m_slots[slot] != vacant) {
                // Slots hold positions relative to firstKey. Different keys can share a slot, so
                // the texts themselves are compared.
                if (m_keys[firstKey + m_slots[slot]] == key)
                    return true;
                // Tries the next slot, wrapping from the last to the first.
                slot = (slot + 1) & (tableSize - 1);
            }
            m_slots[slot] = std::uint32_t(i);
        }
        return false;
    }

    bool list(Json &out)
    {
        if (++m_depth > jsonReaderMaxDepth)
            return false;
        skipSpace();
        if (m_at < m_end && *m_at == ']') {
            ++m_at;
            --m_depth;
            out = Json::array();
            return true;
        }
        // Items before this index belong to enclosing maps and lists and must stay untouched.
        const std::size_t first = m_values.size();
        for (;;) {
            Json item;
            // After a comma this call must find another value; in [1,] it meets the bracket, which
            // starts none, and fails.
            if (!value(item))
                return false;
            m_values.push_back(std::move(item));
            skipSpace();
            if (m_at == m_end)
                return false;
            if (*m_at == ',') {
                ++m_at;
                skipSpace();
                continue;
            }
            if (*m_at != ']')
                return false;
            ++m_at;
            break;
        }
        Json result(Json::value_t::array);
        auto &items = result.get_ref<Json::array_t &>();
        const auto from = m_values.begin() + std::ptrdiff_t(first);
        items.reserve(std::size_t(m_values.end() - from));
        // Moves the items into storage reserved at the exact size, leaving emptied entries that
        // the erase below removes.
        items.insert(
            items.end(), std::make_move_iterator(from), std::make_move_iterator(m_values.end()));
        m_values.erase(from, m_values.end());
        out = std::move(result);
        --m_depth;
        return true;
    }

    // After the opening quote; leaves m_at after the closing one.
    bool string(std::string &out)
    {
        const unsigned char *start = m_at;
        for (;;) {
            // Skips eight plain ASCII bytes at a time. When a word needs a closer look, or fewer
            // than eight bytes remain, the code below handles one character and the loop tries a
            // whole word again.
            while (m_end - m_at >= 8) {
                std::uint64_t word;
                // Copied because m_at may stand at any address, not just one aligned for a 64-bit
                // read.
                std::memcpy(&word, m_at, sizeof word);
                if (needsCloserLook(word))
                    break;
                m_at += 8;
            }
            if (m_at == m_end)
                return false;
            const unsigned char c = *m_at;
            if (c == '"') {
                // Without escapes the text equals its source bytes, so it is copied once, whole.
                out.assign(reinterpret_cast<const char *>(start), std::size_t(m_at - start));
                ++m_at;
                return true;
            }
            if (c == '\\') {
                // Keeps what was read before the backslash; m_at still stands on it, and
                // stringWithEscapes takes it from there.
                out.assign(reinterpret_cast<const char *>(start), std::size_t(m_at - start));
                return stringWithEscapes(out);
            }
            if (c < 0x20)
                return false;
            if (c < 0x80)
                ++m_at;
            else if (!utf8Sequence())
                return false;
        }
    }

    // The rest of a text that holds escapes, appended to out.
    bool stringWithEscapes(std::string &out)
    {
        for (;;) {
            if (m_at == m_end)
                return false;
            const unsigned char c = *m_at;
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                ++m_at;
                if (!escape(out))
                    return false;
                continue;
            }
            if (c < 0x20)
                return false;
            const unsigned char *start = m_at;
            if (c < 0x80)
                ++m_at;
            else if (!utf8Sequence())
                return false;
            out.append(reinterpret_cast<const char *>(start), std::size_t(m_at - start));
        }
    }

    // After the backslash.
    bool escape(std::string &out)
    {
        if (m_at == m_end)
            return false;
        // The letter is consumed before it is judged, so after an unknown escape the reported stop
        // lies just behind that letter.
        switch (*m_at++) {
        case '"':
            out.push_back('"');
            return true;
        case '\\':
            out.push_back('\\');
            return true;
        case '/':
            out.push_back('/');
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::uint32_t codePoint = 0;
        if (!hex4(codePoint))
            return false;
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
            return false; // a low surrogate with no high one before it
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                return false;
            m_at += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, codePoint);
        return true;
    }

    // Moves m_at and sets out only when all four digits are good.
    bool hex4(std::uint32_t &out)
    {
        if (m_end - m_at < 4)
            return false;
        std::uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_at[i]);
            if (digit < 0)
                return false;
            result = (result << 4) | std::uint32_t(digit);
        }
        m_at += 4;
        out = result;
        return true;
    }

    // One well-formed multi-byte UTF-8 sequence (no overlong forms, no surrogates, nothing
    // beyond U+10FFFF), starting at m_at.
    bool utf8Sequence()
    {
        const unsigned char lead = *m_at;
        int continuation = 0;
        // The range allowed for the second byte; some lead bytes narrow it below, while later
        // bytes may take all of 80 to BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII. A
        // continuation byte without a lead also ends in the last branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The lead byte counts too: E2 82 AC has continuation 2 and needs three bytes left.
        if (m_end - m_at <= continuation)
            return false;
        if (m_at[1] < low || m_at[1] > high)
            return false;
        for (int i = 2; i <= continuation; ++i)
            if (m_at[i] < 0x80 || m_at[i] > 0xBF)
                return false;
        m_at += continuation + 1;
        return true;
    }

    // Integers that fit 64 bits stay integers (unsigned unless negative); every other number
    // is a double.
    bool number(Json &out)
    {
        const unsigned char *start = m_at;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (m_at == m_end)
            return false;
        std::uint64_t magnitude = 0;
        bool overflow = false;
        // A leading zero stands alone: "01" is read as 0, and the caller then fails on the "1".
        if (*m_at == '0') {
            ++m_at;
        } else if (isDigit(*m_at)) {
            constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
            do {
                const unsigned digit = unsigned(*m_at - '0');
                // Tests before multiplying, so that magnitude cannot wrap. With
                // 1844674407370955161 so far, a further 5 just fits the 64 bits and a 6 sets
                // overflow. The digits are still consumed, since the number is then read as a
                // double.
                if (magnitude > (largest - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
                ++m_at;
            } while (m_at < m_end && isDigit(*m_at));
        } else {
            return false;
        }
        bool integral = true;
        if (m_at < m_end && *m_at == '.') {
            // A fraction or exponent makes the number a double even when its value is whole, so
            // asInteger refuses 1.0 and 1e2.
            integral = false;
            ++m_at;
            if (!digits())
                return false;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!digits())
                return false;
        }
        if (integral && !overflow) {
            if (!negative) {
                out = Json(Json::number_unsigned_t(magnitude));
                return true;
            }
            constexpr std::uint64_t smallestMagnitude = std::uint64_t(1) << 63;
            if (magnitude < smallestMagnitude) {
                out = Json(-Json::number_integer_t(magnitude));
                return true;
            }
            // 2^63 has no positive counterpart in the signed type, so -9223372036854775808 cannot
            // be made by negation as above. One further down falls through and becomes a double.
            if (magnitude == smallestMagnitude) {
                out = Json(std::numeric_limits<Json::number_integer_t>::min());
                return true;
            }
        }
        // Beyond a double's range (too large, or so small it rounds to zero) is left to the
        // general reader.
        double result = 0;
        // Converts the same bytes again, sign included, and does not depend on the locale. The
        // grammar was checked above, so the conversion has to end exactly at m_at.
        const auto parsed = std::from_chars(
            reinterpret_cast<const char *>(start), reinterpret_cast<const char *>(m_at), result);
        if (parsed.ec != std::errc() || parsed.ptr != reinterpret_cast<const char *>(m_at))
            return false;
        out = Json(result);
        return true;
    }

    // Asks for at least one digit, which is why "1." and "1e+" fail.
    bool digits()
    {
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        do
            ++m_at;
        while (m_at < m_end && isDigit(*m_at));
        return true;
    }

    const unsigned char *m_at;
    const unsigned char *m_begin;
    const unsigned char *m_end;
    int m_depth = 0;
    // Keys of the maps still open, innermost last; m_values holds their members together with the
    // items of open lists.
    std::vector<std::string> m_keys;
    std::vector<Json> m_values;
    // Scratch table of hasDuplicateKeys, refilled on each use; as a member it keeps its memory
    // from one large map to the next.
    std::vector<std::uint32_t> m_slots;
};

} // namespace

// stoppedAt may be null and is written only on failure. None does not prove the text malformed:
// nesting beyond the limit or a number outside a double's range gives none as well.
std::optional<Json> readJsonText(std::string_view utf8, std::size_t *stoppedAt)
{
    Reader reader(utf8);
    std::optional<Json> result = reader.document();
    if (!result && stoppedAt)
        *stoppedAt = reader.offset();
    return result;
}

// Reports malformed text by the JSON library's own exceptions, not by none or JsonFormatError, so
// callers must handle it differently from readJsonText.
Json readJsonTextGeneral(std::string_view utf8)
{
    return Json::parse(utf8.data(), utf8.data() + utf8.size());
}

} // namespace core::json

#pragma once

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>

// A forward reader of the CBOR that the local store's rows are written in: item heads one at a
// time, texts viewed in place. It reads what the row writer writes (definite lengths only) and
// stops at anything else, so that the row reader can leave such a row to the general decoder.
namespace cbor {

enum class Kind { integer, floating, text, null, boolean, list, map, other };

struct Token
{
    Kind kind = Kind::other;
    qint64 integer = 0;
    double floating = 0.0;
    bool boolean = false;
    quint64 count = 0;
    std::string_view text;
    const std::uint8_t *start = nullptr;
};

// Reads CBOR items from a byte range it does not own.
class Cursor
{
public:
    Cursor(const std::uint8_t *begin, const std::uint8_t *end)
        : m_p(begin)
        , m_end(end)
    { }

    bool atEnd() const { return m_p >= m_end; }
    const std::uint8_t *position() const { return m_p; }

    // Reads the head of the next item (a text's bytes with it). False at the end of the bytes
    // or on a head this reader does not take (indefinite lengths are never written).
    bool next(Token &token);

    // Steps over the items of a list or map whose head is `token`.
    bool skipInside(const Token &token, int depth = 0);

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
};

// Inline: the row reader reads every stored menu row through these.
inline bool Cursor::next(Token &token)
{
    token.start = m_p;
    if (m_p >= m_end)
        return false;
    const std::uint8_t first = *m_p++;
    const int major = first >> 5;
    const int info = first & 31;
    quint64 value = 0;
    if (info < 24) {
        value = quint64(info);
    } else if (info <= 27) {
        const int bytes = 1 << (info - 24);
        if (m_end - m_p < bytes)
            return false;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | m_p[i];
        m_p += bytes;
    } else {
        return false; // indefinite lengths are not written
    }
    constexpr auto maxSigned = quint64(std::numeric_limits<qint64>::max());
    switch (major) {
    case 0:
        token.kind = value <= maxSigned ? Kind::integer : Kind::other;
        token.integer = qint64(value);
        return true;
    case 1:
        token.kind = value <= maxSigned ? Kind::integer : Kind::other;
        token.integer = -1 - qint64(value);
        return true;
    case 2:
    case 3:
        if (quint64(m_end - m_p) < value)
            return false;
        token.kind = major == 3 ? Kind::text : Kind::other;
        token.text = std::string_view(reinterpret_cast<const char *>(m_p), size_t(value));
        m_p += value;
        return true;
    case 4:
    case 5:
        token.kind = major == 4 ? Kind::list : Kind::map;
        token.count = value;
        return true;
    case 6:
        token.kind = Kind::other;
        return true;
    default:
        break;
    }
    if (info == 20 || info == 21) {
        token.kind = Kind::boolean;
        token.boolean = info == 21;
    } else if (info == 22) {
        token.kind = Kind::null;
    } else if (info == 26) {
        token.kind = Kind::floating;
        token.floating = double(std::bit_cast<float>(quint32(value)));
    } else if (info == 27) {
        token.kind = Kind::floating;
        token.floating = std::bit_cast<double>(value);
    } else {
        token.kind = Kind::other;
    }
    return true;
}

inline bool Cursor::skipInside(const Token &token, int depth)
{
    if (depth > 256)
        return false;
    if (token.kind != Kind::list && token.kind != Kind::map)
        return true;
    const quint64 items = token.kind == Kind::map ? token.count * 2 : token.count;
    for (quint64 i = 0; i < items; ++i) {
        Token inner;
        if (!next(inner) || !skipInside(inner, depth + 1))
            return false;
    }
    return true;
}

} // namespace cbor

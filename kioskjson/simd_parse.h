#pragma once

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace core::json {

// Limits that every reading of JSON text shares, whichever way the value is then built.

// The deepest nesting of maps and lists a text may have. Real replies nest a handful of levels;
// anything deeper is refused as a fault of the text before it can exhaust the stack of any
// recursive walk over the value.
inline constexpr std::size_t jsonMaxDepth = 512;

// The largest JSON text read at all (the installation's own reply limit is lower).
inline constexpr std::size_t jsonMaxTextBytes = std::size_t(1) << 30;

// One JSON text prepared for simdjson's on-demand parser: the bytes copied with the padding
// that simdjson reads past the end, a leading byte order mark left out, and a parser sized for
// it (or the caller's bytes read in place when they have that padding). The document and every
// value taken from it live as long as this object; texts and raw JSON views taken from them point
// into its copy or the caller's bytes.
//
// simdjson's on-demand walk does not stop at any depth by itself. A walk that follows nested
// values recursively refuses those deeper than jsonMaxDepth (see tooDeep); a walk over known
// keys that skips or keeps as raw text whatever else it meets needs no check (skipping is not
// recursive, and raw text is read later through readJsonText, which keeps the limit).
//
// Each thread reuses one parser; a text read while another is still open on the same thread
// gets a parser of its own, so nested reads never disturb each other.
class SimdText
{
public:
    explicit SimdText(std::string_view utf8);
    // The same over bytes that stay readable up to `readable` bytes from utf8.data() for as long
    // as this object lives (a buffer with room after its text): read where they are, without a
    // copy, when that room holds simdjson's padding.
    SimdText(std::string_view utf8, std::size_t readable);
    ~SimdText();
    SimdText(const SimdText &) = delete;
    SimdText &operator=(const SimdText &) = delete;

    // Starts the text's one document; call once. Errors are simdjson's: CAPACITY for a text
    // beyond jsonMaxTextBytes, EMPTY for white space only, and so on. Whoever walks the document
    // checks atEnd() afterwards: simdjson does not look past the value by itself.
    simdjson::simdjson_result<simdjson::ondemand::document> iterate();

    // True when nothing but white space follows the value just walked. A document that is a
    // single number or literal is left to readJsonText: simdjson does not look past those.
    static bool atEnd(simdjson::ondemand::document &document);

    // Whether a value lies deeper than jsonMaxDepth (the document's value is at depth 1).
    static bool tooDeep(const simdjson::ondemand::value &value);

    // The byte offset in the caller's text (byte order mark included) of a position in the copy.
    std::size_t offsetOf(const char *at) const;

    // The copy's bytes, without the byte order mark.
    std::string_view text() const;

private:
    void takeParser();

    simdjson::padded_string m_copy;
    simdjson::padded_string_view m_text;
    std::size_t m_skipped = 0;
    simdjson::ondemand::parser *m_parser = nullptr;
    std::unique_ptr<simdjson::ondemand::parser> m_ownParser;
    bool m_tooLarge = false;
};

} // namespace core::json

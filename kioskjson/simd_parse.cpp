#include "kioskjson/simd_parse.h"

namespace core::json {

namespace {

// A parser keeps the buffers of its largest text; beyond this they are given back after use,
// so the menu's pages (about 150 KB each, read on every pool thread) do not hold their parse
// buffers, several times the text's size, for the life of the process.
constexpr std::size_t keptParserCapacity = std::size_t(64) << 10;

struct ThreadParser
{
    simdjson::ondemand::parser parser {jsonMaxTextBytes};
    bool busy = false;
};

ThreadParser &threadParser()
{
    thread_local ThreadParser shared;
    return shared;
}

std::string_view withoutByteOrderMark(std::string_view utf8)
{
    if (utf8.size() >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF')
        return utf8.substr(3);
    return utf8;
}

} // namespace

SimdText::SimdText(std::string_view utf8)
    : SimdText(utf8, 0)
{ }

SimdText::SimdText(std::string_view utf8, std::size_t readable)
{
    const std::string_view body = withoutByteOrderMark(utf8);
    m_skipped = utf8.size() - body.size();
    if (body.size() > jsonMaxTextBytes) {
        m_tooLarge = true;
        return;
    }
    const std::size_t room = readable >= utf8.size() ? readable - m_skipped : 0;
    if (room >= body.size() + simdjson::SIMDJSON_PADDING) {
        m_text = simdjson::padded_string_view(body.data(), body.size(), room);
    } else {
        m_copy = simdjson::padded_string(body);
        m_text = simdjson::padded_string_view(
            m_copy.data(), m_copy.size(), m_copy.size() + simdjson::SIMDJSON_PADDING);
    }
    takeParser();
}

void SimdText::takeParser()
{
    ThreadParser &shared = threadParser();
    if (!shared.busy) {
        shared.busy = true;
        m_parser = &shared.parser;
    } else {
        m_ownParser = std::make_unique<simdjson::ondemand::parser>(jsonMaxTextBytes);
        m_parser = m_ownParser.get();
    }
}

SimdText::~SimdText()
{
    if (!m_parser || m_ownParser)
        return;
    ThreadParser &shared = threadParser();
    if (shared.parser.capacity() > keptParserCapacity)
        shared.parser = simdjson::ondemand::parser(jsonMaxTextBytes);
    shared.busy = false;
}

simdjson::simdjson_result<simdjson::ondemand::document> SimdText::iterate()
{
    if (m_tooLarge)
        return simdjson::CAPACITY;
    // Sized here, not by iterate itself, so that the parser's own depth setting holds for every
    // size of text.
    const std::size_t needed = std::max<std::size_t>(m_text.size(), 64);
    if (m_parser->capacity() < needed || m_parser->max_depth() != jsonMaxDepth) {
        if (const simdjson::error_code error = m_parser->allocate(needed, jsonMaxDepth))
            return error;
    }
    return m_parser->iterate(m_text);
}

bool SimdText::atEnd(simdjson::ondemand::document &document)
{
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

bool SimdText::tooDeep(const simdjson::ondemand::value &value)
{
    return std::size_t(std::max(value.current_depth(), 0)) > jsonMaxDepth;
}

std::size_t SimdText::offsetOf(const char *at) const
{
    return std::size_t(at - m_text.data()) + m_skipped;
}

std::string_view SimdText::text() const
{
    return std::string_view(m_text.data(), m_text.size());
}

} // namespace core::json

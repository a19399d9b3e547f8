#pragma once

#include "core_package/json/json_value.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace core::json {

// The deepest nesting of maps and lists that readJsonText follows itself.
inline constexpr int jsonReaderMaxDepth = 512;

// Reads the whole text as one JSON value with the layer's own single-pass reader, which builds
// every map with its final size (large menu replies hold tens of thousands of maps).
//
// Returns nullopt when the text is not valid JSON, and also for the rare texts it leaves to
// readJsonTextGeneral: nesting deeper than jsonReaderMaxDepth, numbers beyond a double's range
// and a NUL byte after the value. stoppedAt, when given, receives the byte offset where the
// reader gave up (the end of the number for a number out of range).
//
// Every value it returns equals, kind for kind and key order included, what
// readJsonTextGeneral gives for the same text.
std::optional<Json> readJsonText(std::string_view utf8, std::size_t *stoppedAt = nullptr);

// The JSON library's general reader: slower, but with no depth limit, and it reports the byte of
// a fault. Raises Json::parse_error (Json::out_of_range for a number beyond a double's range).
Json readJsonTextGeneral(std::string_view utf8);

} // namespace core::json

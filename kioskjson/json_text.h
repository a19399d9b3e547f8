#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::json {

using Json = nlohmann::ordered_json;

// Reads the whole text as one JSON value. This is the one reading of JSON text in the kiosk:
// replies, payment messages, stored rows, preferences, secure storage and templates all come
// through here (or through SimdText for a walk without a tree).
//
// The value it gives is the one the JSON library's own reader gives for the same text, kind for
// kind: integers that fit 64 bits stay integers (unsigned unless written with a minus sign),
// every other number is a decimal, maps keep the order of their keys, and a key given twice
// keeps its first place and takes its last value. A leading byte order mark is passed over.
//
// Refused, beside what is not JSON at all: nesting deeper than jsonMaxDepth, a number beyond a
// decimal's range, anything but white space after the value (a NUL byte included) and texts
// beyond jsonMaxTextBytes. Then it returns nullopt and faultByte, when given, receives the
// position of the fault, counted as the JSON library counts it (the byte count up to and
// including the byte at fault; the end of the number for a number out of range).
std::optional<Json> readJsonText(std::string_view utf8, std::size_t *faultByte = nullptr);

// The value readJsonText gives for the text, written straight into its CBOR form, without
// building the value: appended to `out`, byte for byte what the JSON library writes for that
// value (Json::to_cbor). False, with `out` as it was, when readJsonText would refuse the text
// and when a map in it holds a key twice: the library then writes the value read. `empty`, when
// given, receives whether the value is null, an empty list or an empty map.
bool appendJsonTextAsCbor(std::string_view utf8, std::string &out, bool *empty = nullptr);

// The head of a CBOR item of major type `major` (0 to 7) with its argument (a number, a length,
// a count), in the fewest bytes, as the JSON library writes it.
void appendCborHead(std::string &out, unsigned major, std::uint64_t argument);
// A CBOR text string: its head, then the UTF-8 bytes as given.
void appendCborText(std::string &out, std::string_view utf8);

} // namespace core::json

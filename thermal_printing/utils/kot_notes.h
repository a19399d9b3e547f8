#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace thermal_printing {

// Completes the note fields of a kitchen-ticket data map before it is parsed: the order note,
// the cooking instruction and each item's instruction may arrive under other names, and the
// kitchen should see them whatever their name.
class KotNotes
{
public:
    using Json = nlohmann::ordered_json;

    KotNotes() = delete;

    // Fills "order_note", "cooking_instruction" and the "instruction" of every item of
    // "items" and "order_items" from their alternative keys, in place, and returns the same
    // map. Item lists are replaced by new lists, so a list shared with the caller's original
    // map is never changed.
    static Json &ensure(Json &map);

    // When `target` holds no text, writes the first candidate's trimmed text that is not
    // empty; otherwise, or when no candidate has text, leaves the map as it was.
    static void fill(
        Json &map, const std::string &target, std::initializer_list<const char *> candidates);

    // A value's text form, trimmed; empty for a missing or null value.
    static QString text(const Json *value);
};

} // namespace thermal_printing

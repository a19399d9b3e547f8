#pragma once

#include <QString>

#include <variant>

namespace platform {

// A key of a box: an integer or a text. Boxes walk their keys with the integers first, in
// ascending order, then the texts by their UTF-16 code units.
using BoxKey = std::variant<qint64, QString>;

// What a box holds, checked at every write.
enum class BoxValueType { map, integer, text, any };

// The key's text form: an integer as its decimal text, a text as itself.
QString boxKeyText(const BoxKey &key);

// The order in which boxes walk their keys.
bool boxKeyLess(const BoxKey &a, const BoxKey &b);

} // namespace platform

#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace core::json {

// Hashes UTF-8 text whether it is held or only viewed, so that a table keyed by text is searched
// without copying the key.
struct TextKeyHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view> {}(text);
    }
};

// A table keyed by UTF-8 text.
template<typename V>
using TextTable = std::unordered_map<std::string, V, TextKeyHash, std::equal_to<>>;

// One QString per distinct text: the texts a menu repeats (units, kitchens, tax types,
// attribute names) are decoded once and then shared by every record that holds them. The menu's
// readers (of the back-office's replies and of the local store) each keep one while they read.
class TextInterning
{
public:
    QString text(std::string_view utf8)
    {
        const auto found = m_texts.find(utf8);
        if (found != m_texts.end())
            return found->second;
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        m_texts.emplace(std::string(utf8), text);
        return text;
    }
    void clear() { m_texts.clear(); }

private:
    TextTable<QString> m_texts;
};

} // namespace core::json

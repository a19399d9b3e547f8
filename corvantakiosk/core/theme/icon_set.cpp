/*
 * Turns icon names into one-character strings to be drawn in the icon font. A lookup goes from
 * name to code point through a static hash table, then glyph() checks the code point against the
 * installed font and falls back to a substitute icon. C++ and QML share one instance.
 */
#include "corvantakiosk/core/theme/icon_set.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <string_view>
#include <unordered_map>

namespace corvanta {

namespace {

struct Entry
{
    std::string_view name;
    char32_t codePoint;
};

// Generated at configure time from the icon font package's name table.
constexpr Entry kEntries[] = {
#include "material_icon_codepoints.inc"
};

const std::unordered_map<std::string_view, char32_t> &table()
{
    // Built on first use. The keys are views into kEntries' names, not copies, and emplace keeps
    // the first entry if a name repeats.
    static const auto map = [] {
        std::unordered_map<std::string_view, char32_t> m;
        m.reserve(std::size(kEntries));
        for (const Entry &e : kEntries)
            m.emplace(e.name, e.codePoint);
        return m;
    }();
    return map;
}

} // namespace

IconSet &IconSet::instance()
{
    static IconSet set;
    return set;
}

IconSet *IconSet::create(QQmlEngine *, QJSEngine *)
{
    IconSet *set = &instance();
    // The instance is a function-local static, so the QML engine must not garbage-collect it.
    QJSEngine::setObjectOwnership(set, QJSEngine::CppOwnership);
    return set;
}

QString IconSet::family()
{
    return QStringLiteral("Material Icons");
}

bool IconSet::available() const
{
    // The first call fixes the answer for the whole process, so the font must be registered and
    // the QGuiApplication running by then.
    static const bool found = [] {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return false;
        const bool present = QFontDatabase::families().contains(family());
        if (!present)
            diag(QStringLiteral("Icons: the face \"%1\" is neither bundled nor installed; icons "
                                "show as framed placeholders")
                     .arg(family()));
        return present;
    }();
    return found;
}

char32_t IconSet::codePoint(const QString &name)
{
    // Named local because the view passed to find() points into its bytes.
    const QByteArray key = name.toUtf8();
    const auto it = table().find(std::string_view(key.constData(), size_t(key.size())));
    // 0 means unknown name; has() and glyph() rely on that.
    return it == table().end() ? 0 : it->second;
}

bool IconSet::has(const QString &name) const
{
    return codePoint(name) != 0;
}

QString IconSet::glyph(const QString &name) const
{
    if (name.isEmpty())
        return {}; // an icon not set yet draws nothing
    char32_t code = codePoint(name);
    // available() comes first: without a QGuiApplication it is false, which skips the font
    // metrics. A missing font thus keeps the icon's own code point.
    if (code != 0 && available() && !QFontMetrics(QFont(family())).inFontUcs4(code))
        code = 0;
    if (code == 0) {
        // Each missing name is logged once, however often it is requested.
        if (!m_reported.contains(name)) {
            m_reported.insert(name, true);
            diag(QStringLiteral("Icons: no icon \"%1\"; showing \"%2\"")
                     .arg(name, QLatin1String(kFallback)));
        }
        code = codePoint(QLatin1String(kFallback));
    }
    return QString::fromUcs4(&code, 1);
}

} // namespace corvanta

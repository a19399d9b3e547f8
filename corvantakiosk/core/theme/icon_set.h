#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The one icon set of the kiosk: the Material Icons face (bundled with the other fonts) and
// its names. `glyph("arrow_back")` gives the character that draws the icon in that face. A
// name the set does not hold, or a character the installed face lacks, writes a diagnostic
// line once and gives the "help_outline" sign, so a wrong name stays visible on screen; an
// empty name draws nothing.
class IconSet : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(IconSet)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    static IconSet &instance();
    static IconSet *create(QQmlEngine *, QJSEngine *);

    static QString family();
    // Whether the face is installed or bundled; without it the Icon component draws a framed
    // placeholder instead of a character.
    bool available() const;
    // The code point of an icon name; 0 for a name the set does not hold.
    static char32_t codePoint(const QString &name);
    Q_INVOKABLE QString glyph(const QString &name) const;
    // Whether the name is one of the set (no diagnostic).
    Q_INVOKABLE bool has(const QString &name) const;

    static constexpr const char *kFallback = "help_outline";

private:
    IconSet() = default;
    mutable QHash<QString, bool> m_reported;
};

} // namespace corvanta

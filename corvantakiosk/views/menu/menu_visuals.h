#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// A product's spice level as the menu shows it: 1 to 5 chilli peppers with a name; 0 or below
// shows nothing, above 5 counts as 5.
struct SpiceLevel
{
    int shown = 0;
    QString label; // "Mild" to "Extra hot"; empty for 0
    QString hoverText; // "Spice level 3 of 5 — Hot"
    QString accessibleName; // "Spice level 3 of 5, Hot"
};
SpiceLevel spiceLevelOf(int level);

// What the ordering screens look up by name: the application's packaged pictures, the visual
// of a category without a picture, the currency symbol, the "All Items" id and the spice level.
class MenuVisuals : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuVisuals)
    QML_SINGLETON
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
    Q_PROPERTY(QString allItemsId READ allItemsId CONSTANT)
public:
    static MenuVisuals &instance();
    static MenuVisuals *create(QQmlEngine *, QJSEngine *);

    // A packaged picture, e.g. "images/platter.png".
    Q_INVOKABLE static QUrl asset(const QString &relativePath);
    // {"icon": icon name, "start": colour, "end": colour} of categoryVisualFor.
    Q_INVOKABLE static QVariantMap categoryVisual(const QString &name);
    static QString currencySymbol();
    // The id of the "All Items" entry of the category list.
    static QString allItemsId();
    // {"shown", "label", "hoverText", "accessibleName"} of spiceLevelOf.
    Q_INVOKABLE static QVariantMap spiceLevel(int level);

private:
    MenuVisuals() = default;
};

} // namespace corvanta

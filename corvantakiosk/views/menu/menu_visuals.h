#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// What the ordering screens look up by name: the application's packaged pictures, the visual
// of a category without a picture, and the currency symbol.
class MenuVisuals : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuVisuals)
    QML_SINGLETON
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
public:
    static MenuVisuals &instance();
    static MenuVisuals *create(QQmlEngine *, QJSEngine *);

    // A packaged picture, e.g. "images/platter.png".
    Q_INVOKABLE static QUrl asset(const QString &relativePath);
    // {"icon": icon name, "start": colour, "end": colour} of categoryVisualFor.
    Q_INVOKABLE static QVariantMap categoryVisual(const QString &name);
    static QString currencySymbol();

private:
    MenuVisuals() = default;
};

} // namespace corvanta

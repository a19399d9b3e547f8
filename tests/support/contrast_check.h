#pragma once

#include "corvantakiosk/core/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

// What a screen test measures of readability: every text on show at least the theme's smallest
// size in its own face, at 4.5:1 or more against what is painted under it, and every control
// at least 48 px each way.
namespace kiosktest {

// WCAG's relative luminance and contrast ratio.
inline double luminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// `top` laid over `bottom` with its alpha times `opacity`.
inline QColor over(const QColor &top, double opacity, const QColor &bottom)
{
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)),
        float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// The children of `parent` in the order they are painted.
inline QList<QQuickItem *> paintOrder(QQuickItem *parent)
{
    QList<QQuickItem *> children = parent->childItems();
    std::stable_sort(children.begin(), children.end(),
        [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

// What is painted under `point` (in scene coordinates) in `item` and the items under it,
// topmost first: filled rectangles as their colour, a picture as "unknown" (nullopt).
inline void layersAt(
    QQuickItem *item, QPointF point, QList<std::optional<QColor>> &layers, QList<double> &opacities)
{
    if (!item->isVisible())
        return;
    const QList<QQuickItem *> children = paintOrder(item);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        layersAt(*it, point, layers, opacities);
    if (!item->mapRectToScene(item->boundingRect()).contains(point))
        return;
    if (item->inherits("QQuickRectangle")) {
        const bool gradient = !item->property("gradient").isNull()
            && item->property("gradient").value<QObject *>() != nullptr;
        const QColor fill = item->property("color").value<QColor>();
        if (!gradient && fill.alpha() > 0) {
            layers << fill;
            opacities << effectiveOpacity(item);
        }
    } else if (item->inherits("QQuickImage") && item->property("status").toInt() == 1) {
        layers << std::nullopt;
        opacities << 1.0;
    }
}

// The ground a text is drawn on: every item painted before it under its centre, composed over
// the window's colour; nullopt over a picture.
inline std::optional<QColor> groundOf(QQuickItem *text, const QColor &window)
{
    const QPointF centre = text->mapToScene(QPointF(text->width() / 2, text->height() / 2));
    QList<std::optional<QColor>> layers;
    QList<double> opacities;
    // Walk up: at each level, the siblings painted before the branch that holds the text, then
    // the parent itself.
    for (QQuickItem *node = text; node->parentItem(); node = node->parentItem()) {
        QQuickItem *parent = node->parentItem();
        const QList<QQuickItem *> siblings = paintOrder(parent);
        const qsizetype at = siblings.indexOf(node);
        for (qsizetype i = at - 1; i >= 0; --i)
            layersAt(siblings[i], centre, layers, opacities);
        if (parent->inherits("QQuickRectangle") && parent->isVisible()) {
            const QColor fill = parent->property("color").value<QColor>();
            if (fill.alpha() > 0
                && parent->mapRectToScene(parent->boundingRect()).contains(centre)) {
                layers << fill;
                opacities << effectiveOpacity(parent);
            }
        }
    }
    // Compose from the first opaque layer (or the window) up.
    qsizetype base = layers.size();
    for (qsizetype i = 0; i < layers.size(); ++i) {
        if (!layers[i])
            return std::nullopt;
        if (layers[i]->alpha() == 255 && opacities[i] > 0.999) {
            base = i;
            break;
        }
    }
    QColor ground = base < layers.size() ? *layers[base] : window;
    for (qsizetype i = base - 1; i >= 0; --i)
        ground = over(*layers[i], opacities[i], ground);
    return ground;
}

inline void collectVisible(QQuickItem *from, QList<QQuickItem *> &items)
{
    if (!from->isVisible())
        return;
    items << from;
    for (QQuickItem *child : from->childItems())
        collectVisible(child, items);
}

// Every visible text under `root` is at least the theme's smallest size in the face it
// names, reads at 4.5:1 or more against its ground (texts of a control that is off, dimmed
// or drawn over a picture aside), and every control is at least 48 px each way. Returns the
// number of texts measured for contrast; `where` names the screen in a failure.
inline int checkScreen(QQuickItem *root, const QColor &window, const QString &where)
{
    QList<QQuickItem *> items;
    collectVisible(root, items);
    const int smallest
        = corvanta::AppTheme::instance().token(QStringLiteral("textCaption")).toInt();
    int measured = 0;
    for (QQuickItem *item : std::as_const(items)) {
        const QRectF onScreen = item->mapRectToScene(item->boundingRect());
        if (!onScreen.intersects(QRectF(QPointF(0, 0), root->window()->size())))
            continue;
        // Scrolled out of a clipping list: not on show.
        bool clipped = false;
        for (QQuickItem *up = item->parentItem(); up && !clipped; up = up->parentItem()) {
            clipped
                = up->clip() && !up->mapRectToScene(up->boundingRect()).contains(onScreen.center());
        }
        if (clipped)
            continue;
        const QString text = item->property("text").toString();
        if (item->inherits("QQuickText") && !text.trimmed().isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            const int pixels
                = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
            [&] {
                // A text squeezed to nothing is not on show either.
                QVERIFY2(item->width() > 0,
                    qPrintable(QStringLiteral("%1: \"%2\" has no room").arg(where, text)));
                QVERIFY2(pixels >= smallest,
                    qPrintable(QStringLiteral("%1: \"%2\" is %3 px").arg(where, text).arg(pixels)));
                if (font.family() != corvanta::AppTheme::emojiFont())
                    QCOMPARE(QFontInfo(font).family(), font.family());
            }();
            if (QTest::currentTestFailed())
                return measured;
            // Icons are signs, not text; they are measured as part of their control.
            const bool icon = font.family() == corvanta::AppTheme::iconFont();
            const std::optional<QColor> ground = groundOf(item, window);
            if (!icon && ground && item->isEnabled() && effectiveOpacity(item) > 0.999) {
                const QColor ink = item->property("color").value<QColor>();
                const double ratio = contrast(ink, *ground);
                [&] {
                    QVERIFY2(ratio >= 4.5,
                        qPrintable(QStringLiteral("%1: \"%2\" %3 on %4 reads at %5:1")
                                       .arg(where, text, ink.name(), ground->name())
                                       .arg(ratio, 0, 'f', 2)));
                }();
                if (QTest::currentTestFailed())
                    return measured;
                ++measured;
            }
        }
        const bool control = item->inherits("QQuickAbstractButton")
            || (item->inherits("QQuickMouseArea") && item->isEnabled());
        if (control) {
            [&] {
                QVERIFY2(item->width() >= 48 && item->height() >= 48,
                    qPrintable(QStringLiteral("%1: %2 (%5) %3x%4")
                                   .arg(where, item->objectName())
                                   .arg(item->width())
                                   .arg(item->height())
                                   .arg(QString::fromLatin1(item->metaObject()->className()))));
            }();
            if (QTest::currentTestFailed())
                return measured;
        }
    }
    return measured;
}

} // namespace kiosktest

#pragma once

#include <QColor>
#include <QString>

#include <array>

namespace corvanta {

// The look of a category without a picture: an icon of the kiosk's icon set (by name) over a
// two-colour gradient, both chosen from the category's name alone, so a category looks the
// same across restarts and kiosks.
struct CategoryVisual
{
    QString icon;
    std::array<QColor, 2> gradient; // start (top left), end (bottom right)

    friend bool operator==(const CategoryVisual &, const CategoryVisual &) = default;
};

// The eight gradients the fallback spreads names over: orange, red, green, blue, pink,
// purple, teal, brown.
const std::array<std::array<QColor, 2>, 8> &categoryGradients();

// The first row of the keyword table whose keyword the lower-cased name contains (a keyword
// found only inside a longer keyword of a later row does not count), else the restaurant-menu
// icon on the gradient picked by the sum of the name's UTF-16 code units modulo 8. Never fails.
CategoryVisual categoryVisualFor(const QString &name);

} // namespace corvanta

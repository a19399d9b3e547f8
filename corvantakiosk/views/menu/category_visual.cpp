/*
 * Picks an icon and a gradient for a category from its name alone. The lower-cased name is tried
 * against the keyword rows from top to bottom, and the first row that matches decides. A keyword
 * is matched anywhere in the name, but an occurrence that is merely part of a longer keyword
 * further down is passed over, so the later row gets its chance. Names that match no row share one
 * icon, with a gradient computed from their characters.
 */
#include "corvantakiosk/views/menu/category_visual.h"

#include <QStringView>

#include <vector>

namespace corvanta {

namespace {

// The values index categoryGradients(), so both must keep the same order.
enum Gradient { Orange, Red, Green, Blue, Pink, Purple, Teal, Brown };

struct KeywordRow
{
    std::vector<const char16_t *> keywords;
    const char *icon;
    Gradient gradient;
};

// Row order is priority: "non-veg" must stand above "veg", which it contains. Keywords must be
// lower case, because the name is lower-cased and the comparison is case-sensitive.
const std::vector<KeywordRow> &keywordTable()
{
    static const std::vector<KeywordRow> rows = {
        {{u"popcorn", u"corn"}, "movie", Orange},
        {{u"burger"}, "lunch_dining", Red},
        {{u"pizza"}, "local_pizza", Red},
        {{u"sandwich", u"wrap", u"roll", u"bakery", u"bread"}, "bakery_dining", Brown},
        {{u"beverage", u"drink", u"juice", u"shake", u"soda", u"water", u"cola"}, "local_drink",
            Blue},
        {{u"coffee", u"tea", u"hot beverage"}, "coffee", Brown},
        {{u"dessert", u"ice", u"cake", u"sweet", u"pastry"}, "icecream", Pink},
        {{u"combo", u"meal", u"bundle", u"offer"}, "takeout_dining", Purple},
        {{u"snack", u"fries", u"starter", u"appetizer"}, "fastfood", Orange},
        {{u"non-veg", u"non veg", u"chicken", u"mutton", u"fish", u"egg"}, "set_meal", Red},
        {{u"veg", u"salad"}, "eco", Green},
        {{u"rice", u"biryani", u"noodle"}, "rice_bowl", Orange},
        {{u"soup"}, "soup_kitchen", Teal},
        {{u"hot", u"special", u"chef", u"spicy"}, "local_fire_department", Red},
        {{u"breakfast"}, "free_breakfast", Orange},
    };
    return rows;
}

// Whether the stretch [from, from + length) of `name` lies inside an occurrence of a longer
// keyword of a row after `row` that contains `keyword`.
bool insideLaterKeyword(QStringView name, QStringView keyword, qsizetype from, std::size_t row)
{
    // In "fried rice" the dessert keyword "ice" starts at 7 and ends at 10, inside "rice" from 6
    // to 10, so it does not count and the rice row wins. Earlier rows need no check, as they have
    // already failed to match.
    const auto &rows = keywordTable();
    for (std::size_t later = row + 1; later < rows.size(); ++later) {
        for (const char16_t *text : rows[later].keywords) {
            const QStringView longer(text);
            if (longer.size() <= keyword.size() || !longer.contains(keyword))
                continue;
            for (qsizetype at = name.indexOf(longer); at >= 0; at = name.indexOf(longer, at + 1)) {
                if (at <= from && from + keyword.size() <= at + longer.size())
                    return true;
            }
        }
    }
    return false;
}

bool rowMatches(QStringView name, std::size_t row)
{
    for (const char16_t *text : keywordTable()[row].keywords) {
        const QStringView keyword(text);
        // Every occurrence is tried, since one may stand alone where another does not: in "rice
        // and ice" the second "ice" counts and the dessert row matches.
        for (qsizetype at = name.indexOf(keyword); at >= 0; at = name.indexOf(keyword, at + 1)) {
            if (!insideLaterKeyword(name, keyword, at, row))
                return true;
        }
    }
    return false;
}

} // namespace

const std::array<std::array<QColor, 2>, 8> &categoryGradients()
{
    static const std::array<std::array<QColor, 2>, 8> gradients = {{
        {QColor(0xFFB74D), QColor(0xF57C00)},
        {QColor(0xFF8A80), QColor(0xD32F2F)},
        {QColor(0x81C784), QColor(0x2E7D32)},
        {QColor(0x64B5F6), QColor(0x1565C0)},
        {QColor(0xF48FB1), QColor(0xC2185B)},
        {QColor(0xBA68C8), QColor(0x6A1B9A)},
        {QColor(0x4DB6AC), QColor(0x00695C)},
        {QColor(0xBCAAA4), QColor(0x5D4037)},
    }};
    return gradients;
}

CategoryVisual categoryVisualFor(const QString &name)
{
    const QString lower = name.toLower();
    const auto &rows = keywordTable();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rowMatches(lower, row))
            return {QString::fromLatin1(rows[row].icon), categoryGradients()[rows[row].gradient]};
    }
    // "Dal" gives 100 + 97 + 108 = 305, and 305 % 8 = 1 picks the red gradient. An empty name sums
    // to 0 and gets orange. The divisor must equal the number of gradients.
    quint64 sum = 0;
    for (const QChar unit : lower)
        sum += unit.unicode();
    return {QStringLiteral("restaurant_menu"), categoryGradients()[sum % 8]};
}

} // namespace corvanta

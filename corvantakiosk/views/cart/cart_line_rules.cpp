#include "corvantakiosk/views/cart/cart_line_rules.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <string_view>

namespace corvanta::CartLineRules {

namespace {

using core::json::textForm;

QString translated(const char *source)
{
    return QCoreApplication::translate("CartLineRules", source);
}

const Json *entry(const Json &map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find(std::string(key));
    return found == map.end() ? nullptr : &*found;
}

// Present and not null.
const Json *value(const Json &map, std::string_view key)
{
    const Json *found = entry(map, key);
    return found && !found->is_null() ? found : nullptr;
}

// A value's text; empty for a missing or null value.
QString textOrEmpty(const Json *found)
{
    return found && !found->is_null() ? textForm(*found) : QString();
}

QString textOrEmpty(const Json &map, std::string_view key)
{
    return textOrEmpty(entry(map, key));
}

bool isTrueValue(const Json *found)
{
    return found && found->is_boolean() && found->get<bool>();
}

bool isNonEmptyList(const Json *found)
{
    return found && found->is_array() && !found->empty();
}

// A weight as the weight texts read it: a number as it is, a text parsed (0 when it does not
// read), anything else 0.
double readWeight(const Json *found)
{
    if (!found)
        return 0.0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string())
        return core::json::parseDecimal(textForm(*found)).value_or(0.0);
    return 0.0;
}

// A number written with at most `digits` decimals, zeros at the end of the fraction and a
// point left at the end dropped.
QString trimmedNumber(double number, int digits)
{
    QString text = core::json::fixedText(number, digits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

Row bullet(const QString &text, std::optional<double> price = std::nullopt)
{
    return Row {Row::Kind::Bullet, text, price};
}

// ---- Rows both sets share ----------------------------------------------------------------

void addVariations(const Json &map, QList<Row> &rows)
{
    const Json *list = entry(map, "variations");
    if (!list || !list->is_array())
        return;
    for (const Json &variation : *list) {
        if (!variation.is_object())
            continue;
        const QString name = textOrEmpty(variation, "name");
        if (name.isEmpty())
            continue;
        const QString label = textOrEmpty(variation, "variation_name");
        rows << bullet(label.isEmpty() ? name : label + QStringLiteral(": ") + name);
    }
}

void addHalfAndHalf(const Json &map, QList<Row> &rows)
{
    const QString text = textOrEmpty(value(map, "halfAndHalf"));
    if (!text.isEmpty())
        rows << bullet(translated("Half & Half: ") + text);
}

void addVariants(const Json &map, QList<Row> &rows)
{
    static const std::array<std::pair<std::string_view, const char *>, 4> variants {{
        {"size", "Size"},
        {"crust", "Crust"},
        {"vegToppings", "Toppings"},
        {"nonVegToppings", "Toppings"},
    }};
    for (const auto &[key, label] : variants) {
        const Json *found = value(map, key);
        if (!found)
            continue;
        const QString text = valueText(*found);
        if (text.isEmpty() || text == QLatin1String("null"))
            continue;
        rows << bullet(translated(label) + QStringLiteral(": ") + text);
    }
}

// The attributes not named by any other row, labelled by `label`.
void addOtherAttributes(const Json &map, const QSet<QString> &skipped,
    QString (*label)(const QString &), QList<Row> &rows)
{
    if (!map.is_object())
        return;
    for (const auto &[key, found] : map.items()) {
        const QString name = core::json::toQString(key);
        // A key without a name has no label; the other rows still show.
        if (name.isEmpty() || skipped.contains(name) || found.is_null())
            continue;
        const QString text = valueText(found);
        if (text.isEmpty() || text == QLatin1String("null"))
            continue;
        rows << bullet(label(name) + QStringLiteral(": ") + text);
    }
}

// An extra's name: the option of a "group:option" text, a map's "name".
QString extraName(const Json &extra)
{
    if (extra.is_string()) {
        const QString text = textForm(extra);
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        return colon >= 0 ? text.mid(colon + 1) : text;
    }
    if (extra.is_object())
        return textOrEmpty(value(extra, "name"));
    return {};
}

// The catalogue extra's "convert_price" for a name; none without one.
std::optional<double> catalogueExtraPrice(
    const std::optional<Json> &productExtras, const QString &name)
{
    if (!productExtras || !productExtras->is_array())
        return std::nullopt;
    for (const Json &extra : *productExtras) {
        if (!extra.is_object() || textOrEmpty(extra, "name") != name)
            continue;
        const Json *price = entry(extra, "convert_price");
        if (price && price->is_number())
            return price->get<double>();
        return std::nullopt;
    }
    return std::nullopt;
}

void addExtras(
    const Json &map, const std::optional<Json> &productExtras, int multiplier, QList<Row> &rows)
{
    const Json *list = entry(map, "extras");
    if (!list || !list->is_array())
        return;
    for (const Json &extra : *list) {
        const QString name = extraName(extra);
        if (name.isEmpty())
            continue;
        std::optional<double> price = catalogueExtraPrice(productExtras, name);
        if (price)
            *price *= multiplier;
        rows << bullet(name, price);
    }
}

void addAddons(const Json &map, int multiplier, QList<Row> &rows)
{
    const Json *list = entry(map, "addons");
    if (!list || !list->is_array())
        return;
    for (const Json &addon : *list) {
        if (!addon.is_object())
            continue;
        QString name = textOrEmpty(addon, "addon_item_name");
        if (name.isEmpty())
            name = textOrEmpty(addon, "name");
        if (name.isEmpty())
            continue;
        const Json *variations = entry(addon, "variation_names");
        if (isNonEmptyList(variations)) {
            QStringList names;
            for (const Json &variation : *variations) {
                const QString text = variation.is_object() ? textOrEmpty(variation, "name")
                                                           : textOrEmpty(&variation);
                if (!text.isEmpty())
                    names << text;
            }
            if (!names.isEmpty())
                name += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
        }
        std::optional<double> price;
        for (std::string_view key : {"total_convert_price", "addon_item_convert_price"}) {
            const Json *found = entry(addon, key);
            if (found && found->is_number()) {
                price = found->get<double>() * multiplier;
                break;
            }
        }
        rows << bullet(name, price);
    }
}

void addComboSelections(const Json &map, bool withPrice, QList<Row> &rows)
{
    const Json *groups = entry(map, "combo_groups");
    if (!groups || !groups->is_array())
        return;
    for (const Json &group : *groups) {
        const Json *selections = group.is_object() ? entry(group, "selections") : nullptr;
        if (!isNonEmptyList(selections))
            continue;
        for (const Json &selection : *selections) {
            if (!selection.is_object())
                continue;
            QString name = textOrEmpty(selection, "item_name");
            if (name.isEmpty())
                continue;
            const QString variation = textOrEmpty(selection, "variation_name");
            if (!variation.isEmpty())
                name += QStringLiteral(" (") + variation + QLatin1Char(')');
            std::optional<double> price;
            if (withPrice) {
                const Json *extra = entry(selection, "extra_price");
                price = extra ? readNumber(*extra).value_or(0.0) : 0.0;
            }
            rows << bullet(name, price);
        }
    }
}

QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromLatin1(key));
    return set;
}

const QRegularExpression &weightPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b\d+(\.\d+)?\s*(g|kg|gram|kilo)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString valueText(const Json &value)
{
    if (value.is_array()) {
        QStringList texts;
        for (const Json &element : value)
            texts << textForm(element);
        return texts.join(QStringLiteral(", "));
    }
    return textForm(value);
}

std::optional<double> readNumber(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return core::json::parseDecimal(textForm(value));
    return std::nullopt;
}

// ---- Flags ---------------------------------------------------------------------------------

bool isRewardItem(const CartItem &line)
{
    const Json &map = line.customizations;
    if (isTrueValue(entry(map, "isRewardItem")))
        return true;
    if (value(map, "offerName"))
        return true;
    if (isTrueValue(entry(map, "price_by_choice")))
        return false;
    const std::optional<double> price = core::json::parseDecimal(line.flatPrice);
    return price && *price == 0.0;
}

bool isWeightBasedProduct(const CartItem &line)
{
    return entry(line.customizations, "weight") && entry(line.customizations, "unitType");
}

bool hasCustomizationsForRepeatDialog(const CartItem &line)
{
    if (isWeightBasedProduct(line))
        return false;
    const Json &map = line.customizations;
    for (std::string_view key : {"variations", "extras", "addons"}) {
        if (isNonEmptyList(entry(map, key)))
            return true;
    }
    return value(map, "box_weight") != nullptr;
}

QString instruction(const CartItem &line)
{
    return textOrEmpty(value(line.customizations, "instruction"));
}

// ---- Weight texts --------------------------------------------------------------------------

bool containsWeightPattern(const QString &text)
{
    return weightPattern().match(text).hasMatch();
}

bool isWeightedForSummary(const Json &map, const QString &name)
{
    if (map.is_object()) {
        if (map.contains("weight"))
            return true;
        for (const auto &[key, found] : map.items()) {
            if (core::json::toQString(key).toLower().contains(QLatin1String("weight")))
                return true;
        }
        for (const auto &[key, found] : map.items()) {
            if (found.is_string() && containsWeightPattern(textForm(found)))
                return true;
        }
    }
    return containsWeightPattern(name);
}

QString weightDisplayText(const Json &map)
{
    if (!map.is_object())
        return {};
    if (const Json *weight = entry(map, "weight")) {
        const double number = readWeight(weight);
        if (number > 0) {
            const QString unitType = textOrEmpty(value(map, "unitType"));
            return trimmedNumber(number, 3) + QLatin1Char(' ')
                + (value(map, "unitType") ? unitType : QStringLiteral("kg"));
        }
    }
    for (const auto &[key, found] : map.items()) {
        const QString name = core::json::toQString(key);
        if (name == QLatin1String("totalPrice") || name == QLatin1String("unitType"))
            continue;
        if (found.is_string() && containsWeightPattern(textForm(found)))
            return textForm(found);
        if (name.toLower().contains(QLatin1String("weight")) && !found.is_null())
            return textForm(found);
    }
    const Json *size = entry(map, "size");
    if (size && size->is_string() && containsWeightPattern(textForm(*size)))
        return textForm(*size);
    return {};
}

QString totalWeightDisplay(const Json &map, int quantity)
{
    const double total = readWeight(entry(map, "weight")) * quantity;
    const Json *unitValue = value(map, "unit");
    const Json *kindValue = value(map, "unitType");
    const QString unit = unitValue ? textForm(*unitValue) : QStringLiteral("kg");
    const QString kind = kindValue ? textForm(*kindValue) : QStringLiteral("Weight");

    const auto text = [](double number, int digits, const QString &shownUnit) {
        return trimmedNumber(number, digits) + QLatin1Char(' ') + shownUnit;
    };
    const auto large = [&](double number, const QString &shownUnit) {
        return text(number, number < 10 ? 1 : 0, shownUnit);
    };
    QString big;
    QString small;
    if (kind == QLatin1String("Weight")) {
        big = QStringLiteral("kg");
        small = QStringLiteral("g");
    } else if (kind == QLatin1String("Volume")) {
        big = QStringLiteral("L");
        small = QStringLiteral("ml");
    } else {
        return text(total, 1, unit);
    }
    if (unit == big)
        return total >= 1 ? large(total, big) : text(total * 1000, 0, small);
    if (unit == small)
        return total >= 1000 ? large(total / 1000, big) : text(total, 0, small);
    return text(total, 1, unit);
}

// ---- Labels --------------------------------------------------------------------------------

QString formatKeyForDisplay(const QString &key)
{
    QString spaced;
    for (const QChar letter : key) {
        if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))
            spaced += QLatin1Char(' ');
        spaced += letter;
    }
    if (!spaced.isEmpty())
        spaced[0] = spaced[0].toUpper();
    return spaced;
}

QString checkoutKeyLabel(const QString &key)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (i > 0 && key[i].isUpper() && key[i - 1].isLower()) {
            words << word;
            word.clear();
        }
        word += key[i];
    }
    words << word;
    for (QString &each : words) {
        if (!each.isEmpty())
            each[0] = each[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

// ---- Row sets ------------------------------------------------------------------------------

QList<Row> summaryRows(const CartItem &line, int quantity, const std::optional<Json> &productExtras)
{
    static const QSet<QString> skipped = keySet({"offerName", "isRewardItem", "totalPrice",
        "boxWeightVariationId", "variations", "extras", "addons", "combo_groups", "size", "crust",
        "vegToppings", "nonVegToppings", "weight", "unitType", "boxWeight", "boxWeightDisplay",
        "instruction", "variation_id", "halfAndHalf", "halfHalf", "price_by_choice"});
    const Json &map = line.customizations;
    QList<Row> rows;
    if (!map.is_object() || map.empty())
        return rows;
    if (isWeightedForSummary(map, line.name)) {
        const QString weight = weightDisplayText(map);
        if (!weight.isEmpty())
            rows << Row {Row::Kind::Weight, weight, std::nullopt};
    }
    addVariations(map, rows);
    addHalfAndHalf(map, rows);
    addVariants(map, rows);
    addOtherAttributes(map, skipped, &formatKeyForDisplay, rows);
    addExtras(map, productExtras, quantity, rows);
    addAddons(map, quantity, rows);
    addComboSelections(map, true, rows);
    return rows;
}

QList<Row> checkoutRows(const CartItem &line, const std::optional<Json> &productExtras)
{
    static const QSet<QString> skipped = keySet({"variations", "extras", "addons", "combo_groups",
        "size", "crust", "vegToppings", "nonVegToppings", "weight", "unitType", "boxWeight",
        "boxWeightVariationId", "boxWeightDisplay", "instruction", "offerName", "isRewardItem",
        "totalPrice", "variation_id", "halfAndHalf", "halfHalf", "price_by_choice"});
    const Json &map = line.customizations;
    QList<Row> rows;
    if (!map.is_object() || map.empty())
        return rows;
    addVariations(map, rows);
    addHalfAndHalf(map, rows);
    addVariants(map, rows);
    if (const Json *display = value(map, "boxWeightDisplay")) {
        const QString text = textForm(*display);
        if (!text.isEmpty())
            rows << bullet(text);
    } else if (const Json *weight = value(map, "weight")) {
        QString text = textForm(*weight);
        const QString unitType = textOrEmpty(map, "unitType");
        if (!unitType.isEmpty())
            text += QLatin1Char(' ') + unitType;
        rows << bullet(text);
    }
    addOtherAttributes(map, skipped, &checkoutKeyLabel, rows);
    addExtras(map, productExtras, 1, rows);
    addAddons(map, 1, rows);
    addComboSelections(map, false, rows);
    const QString note = instruction(line);
    if (!note.isEmpty())
        rows << bullet(translated("Note: ") + note);
    return rows;
}

} // namespace corvanta::CartLineRules

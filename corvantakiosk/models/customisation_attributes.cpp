/*
 * Turns an attribute's option list into the key its choice is stored under. typeOf takes the
 * display type from the first option alone, and keyOf folds such a type into a fixed key or a
 * camel-case one.
 */
#include "corvantakiosk/models/customisation_attributes.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/text_form.h"

#include <QStringList>

namespace customisation_attributes {

QString typeOf(const Json &options)
{
    if (!options.is_array() || options.empty() || !options.front().is_object())
        return QStringLiteral("Option");
    const Json *attribute = core::json::find(options.front(), "item_attribute");
    const Json *name
        = attribute && attribute->is_object() ? core::json::find(*attribute, "name") : nullptr;
    if (!name || name->is_null())
        return QStringLiteral("Option");
    // A name that is not a text, such as a number, still counts, through its text form.
    return name->is_string() ? core::json::textOf(*name) : core::json::textForm(*name);
}

QString keyOf(const QString &type)
{
    const QString l = type.toLower();
    if (l.contains(QLatin1String("size")))
        return QStringLiteral("size");
    if (l.contains(QLatin1String("crust")))
        return QStringLiteral("crust");
    // This test must stay ahead of the plain veg one: "Non Veg Toppings" holds "veg" and "topping"
    // too and would end up as "vegToppings".
    if (l.contains(QLatin1String("non")) && l.contains(QLatin1String("veg"))
        && l.contains(QLatin1String("topping")))
        return QStringLiteral("nonVegToppings");
    if (l.contains(QLatin1String("veg")) && l.contains(QLatin1String("topping")))
        return QStringLiteral("vegToppings");
    const QStringList words = type.trimmed().split(QLatin1Char(' '));
    QString key = words.isEmpty() ? QString() : words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // Two blanks in a row leave an empty word, which adds nothing to the key.
        if (word.isEmpty())
            continue;
        key += word.left(1).toUpper() + word.mid(1).toLower();
    }
    return key;
}

} // namespace customisation_attributes

/*
 * Maps offer type strings to translated names, colours and icon names, and turns offer lists and
 * counts into status text, groups and tallies. The public type lookups are chains of exact string
 * comparisons with a default at the end, so an unknown type still gets a complete look. The colour
 * helpers and the icon table feed these chains, and nothing is remembered between calls besides
 * that constant table. OffersPanelController calls in here at every rebuild and copies the results
 * into its rows.
 */
#include "corvantakiosk/views/offers/offer_rules.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace corvanta::OfferRules {

namespace {

// The context "OfferRules" must match the one in the translation files; without a match Qt returns
// the English source text.
QString tr(const char *source)
{
    return QCoreApplication::translate("OfferRules", source);
}

ColourPair pair(const char *mid, const char *dark, const char *text)
{
    return ColourPair {
        QColor(QLatin1String(mid)), QColor(QLatin1String(dark)), QColor(QLatin1String(text))};
}

ColourPair blue()
{
    return pair("#1E88E5", "#1565C0", "#1565C0");
}
ColourPair green()
{
    return pair("#43A047", "#2E7D32", "#1B5E20");
}
ColourPair purple()
{
    return pair("#8E24AA", "#6A1B9A", "#6A1B9A");
}
ColourPair orange()
{
    return pair("#FB8C00", "#E65100", "#B34700");
}
ColourPair pink()
{
    return pair("#D81B60", "#AD1457", "#AD1457");
}
ColourPair amber()
{
    return pair("#FFB300", "#FF8F00", "#8A5300");
}
ColourPair indigo()
{
    return pair("#3949AB", "#283593", "#283593");
}
ColourPair teal()
{
    return pair("#00897B", "#00695C", "#00695C");
}
ColourPair red()
{
    return pair("#E53935", "#C62828", "#C62828");
}
ColourPair grey()
{
    return pair("#757575", "#424242", "#424242");
}
// Here the darker shade is the same orange at 80 % opacity, so whatever lies behind it shows
// through. The text shade is a separate, opaque colour.
ColourPair accent()
{
    QColor faded(QLatin1String("#FF6F00"));
    faded.setAlphaF(0.8f);
    return ColourPair {QColor(QLatin1String("#FF6F00")), faded, QColor(QLatin1String("#B34700"))};
}

QString icon(const char *name)
{
    return QString::fromLatin1(name);
}

// The panel's own icons of the types that have one.
QString panelIcon(const QString &type)
{
    // Built once, on the first call. "category_discount" has no entry and so gets the general
    // icon, just as an unknown type does.
    static const QHash<QString, QString> icons {
        {QStringLiteral("percentage"), icon(kEmblemIcon)},
        {QStringLiteral("fixed_amount"), QStringLiteral("money_off")},
        {QStringLiteral("minimum_order"), QStringLiteral("shopping_basket")},
        {QStringLiteral("bogo"), QStringLiteral("redeem")},
        {QStringLiteral("buy_x_get_y"), QStringLiteral("card_giftcard")},
        {QStringLiteral("free_item"), QStringLiteral("free_breakfast")},
        {QStringLiteral("combo"), QStringLiteral("fastfood")},
        {QStringLiteral("first_order"), QStringLiteral("new_releases")},
    };
    return icons.value(type, icon(kGeneralIcon));
}

} // namespace

// The icon comes from the hash and the name and colour from the chain, so a new type needs an
// entry in both; with the chain alone it would show the general icon.
PanelType panelType(const QString &type)
{
    const QString i = panelIcon(type);
    if (type == QLatin1String("percentage"))
        return {tr("Percentage Discounts"), blue(), i};
    if (type == QLatin1String("fixed_amount"))
        return {tr("Fixed Amount Discounts"), green(), i};
    if (type == QLatin1String("minimum_order"))
        return {tr("Minimum Order Offers"), purple(), i};
    if (type == QLatin1String("bogo"))
        return {tr("Buy One Get One"), orange(), i};
    if (type == QLatin1String("buy_x_get_y"))
        return {tr("Buy X Get Y"), pink(), i};
    if (type == QLatin1String("free_item"))
        return {tr("Free Items"), amber(), i};
    if (type == QLatin1String("combo"))
        return {tr("Combo Offers"), indigo(), i};
    if (type == QLatin1String("category_discount"))
        return {tr("Category Discounts"), teal(), i};
    if (type == QLatin1String("first_order"))
        return {tr("First Order Offers"), red(), i};
    return {tr("Special Offers"), grey(), i};
}

// Differs from panelType() in more than wording: "free_item" is teal here and amber there,
// "category_discount" the reverse, and an unknown type takes the accent orange instead of grey. A
// change to one table must not be copied blindly to the other.
CardType cardType(const QString &type)
{
    const QString own = panelIcon(type);
    if (type == QLatin1String("percentage"))
        return {tr("Percentage Off"), blue(), own};
    if (type == QLatin1String("fixed_amount"))
        return {tr("Fixed Discount"), green(), own};
    if (type == QLatin1String("minimum_order"))
        return {tr("Min Order Discount"), purple(), own};
    if (type == QLatin1String("bogo"))
        return {tr("Buy 1 Get 1"), orange(), own};
    if (type == QLatin1String("buy_x_get_y"))
        return {tr("Buy X Get Y"), pink(), own};
    // Borrows the gift card icon of "buy_x_get_y", although the panel table has an icon of its own
    // for free items.
    if (type == QLatin1String("free_item"))
        return {tr("Free Item"), teal(), panelIcon(QStringLiteral("buy_x_get_y"))};
    if (type == QLatin1String("combo"))
        return {tr("Combo Deal"), indigo(), icon(kComboSavingsIcon)};
    if (type == QLatin1String("category_discount"))
        return {tr("Category Discount"), amber(), icon(kGeneralIcon)};
    if (type == QLatin1String("first_order"))
        return {tr("Welcome Offer"), red(), own};
    return {tr("Special Offer"), accent(), icon(kGeneralIcon)};
}

// Three types have a row of their own; the others, unknown ones included, share the green
// "Discount Amount" row. The colours repeat those of cardType() for the same type, so the row
// matches its card.
SavingsRow savingsRow(const QString &type)
{
    if (type == QLatin1String("combo"))
        return {tr("Combo Savings"), icon(kComboSavingsIcon), indigo().mid};
    if (type == QLatin1String("category_discount"))
        return {tr("Category Discount"), icon(kGeneralIcon), amber().mid};
    if (type == QLatin1String("first_order"))
        return {tr("Welcome Discount"), panelIcon(QStringLiteral("first_order")), red().mid};
    return {tr("Discount Amount"), QStringLiteral("money_off"), green().mid};
}

// The types here are those of recommendations, a different set from the offer types:
// "free_delivery" and "volume_discount" do not occur in the tables above. The volume discount
// therefore borrows the icon of "minimum_order".
RecommendationLook recommendationLook(const QString &type)
{
    if (type == QLatin1String("free_delivery"))
        return {tr("Free Delivery Available"), QStringLiteral("local_shipping")};
    if (type == QLatin1String("combo"))
        return {tr("Combo Offer Available"), panelIcon(QStringLiteral("combo"))};
    if (type == QLatin1String("volume_discount"))
        return {tr("Volume Discount Available"), panelIcon(QStringLiteral("minimum_order"))};
    return {tr("Recommendation"), icon(kRecommendationsIcon)};
}

QString statusText(int applied, int available)
{
    // Applied offers win over available ones: 2 applied and 5 available gives "2 offers applied",
    // with no word of the 5. The plural texts start with a blank because the number is put in
    // front of them, and a translation has to keep it.
    if (applied >= 1) {
        return applied == 1 ? tr("1 offer applied")
                            : QString::number(applied) + tr(" offers applied");
    }
    if (available >= 1) {
        return available == 1 ? tr("1 offer available")
                              : QString::number(available) + tr(" offers available");
    }
    return tr("No active offers");
}

PanelState panelState(bool isLoading, const QString &errorMessage, int applied, int available,
    bool hasBestOffer, int recommendations)
{
    // Loading comes before the error, so a message left from an earlier run stays hidden while a
    // new one is under way.
    if (isLoading)
        return PanelState::Loading;
    if (!errorMessage.isEmpty())
        return PanelState::Error;
    // A single recommendation or a best offer is enough to show the sections, even with both offer
    // lists empty.
    if (applied == 0 && available == 0 && !hasBestOffer && recommendations == 0)
        return PanelState::Empty;
    return PanelState::Sections;
}

QList<OfferGroup> availableGroups(
    const QList<CartOffer> &available, const QList<CartOffer> &applied)
{
    // The ids go into a set first, so that each available offer is checked with one lookup instead
    // of a walk through the applied list.
    QSet<qint64> appliedIds;
    for (const CartOffer &offer : applied)
        appliedIds.insert(offer.id);
    QList<OfferGroup> groups;
    for (const CartOffer &offer : available) {
        // Skipping before a group is looked up or made means that no group is ever empty. With
        // available 1 combo, 2 bogo, 3 combo and applied 2, the result is one group, combo with 1
        // and 3.
        if (appliedIds.contains(offer.id))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
            [&](const OfferGroup &each) { return each.type == offer.type; });
        if (group == groups.end()) {
            groups.append(OfferGroup {offer.type, {}});
            // The append may move the list's storage and leave the old iterator invalid, so it is
            // taken again from the new end.
            group = std::prev(groups.end());
        }
        group->offers.append(offer);
    }
    return groups;
}

// A list of pairs instead of a hash, because the order of first occurrence has to survive: combo,
// bogo, combo gives (combo, 2), (bogo, 1).
QList<std::pair<QString, int>> appliedTypeCounts(const QList<CartOffer> &applied)
{
    QList<std::pair<QString, int>> counts;
    for (const CartOffer &offer : applied) {
        auto found = std::find_if(counts.begin(), counts.end(),
            [&](const auto &each) { return each.first == offer.type; });
        if (found == counts.end())
            counts.append({offer.type, 1});
        else
            ++found->second;
    }
    return counts;
}

// Counts entries, not pieces: one entry with a quantity of 3 is still "1 item". The card rows call
// this for a non-empty list.
QString freeItemsText(int entries)
{
    return QString::number(entries) + (entries >= 2 ? tr(" items") : tr(" item"));
}

} // namespace corvanta::OfferRules

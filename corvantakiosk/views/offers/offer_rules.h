#pragma once

#include "core_package/models/cart_offer.h"

#include <QColor>
#include <QList>
#include <QString>

namespace corvanta {

// What the offers panel and its cards show of offers, worked out without a window: the
// panel's status line, its type table and grouping, the card's own type table (different on
// purpose), the savings rows and the recommendation titles. Types match exactly (case counts).
namespace OfferRules {

// A colour family as a mid and a darker shade (fills, gradients and signs), and the shade its
// texts take: it reads at 4.5:1 or more on white and on a light tint of itself.
struct ColourPair
{
    QColor mid;
    QColor dark;
    QColor text;
};

// The panel's table: display name, colour and icon of a type.
struct PanelType
{
    QString displayName;
    ColourPair colour;
    QString icon;
};
PanelType panelType(const QString &type);

// The card's table: type name, colour pair and the plain form's emblem icon.
struct CardType
{
    QString typeName;
    ColourPair colour;
    QString emblemIcon;
};
CardType cardType(const QString &type);

// The card's savings row: label, icon and colour.
struct SavingsRow
{
    QString label;
    QString icon;
    QColor colour;
};
SavingsRow savingsRow(const QString &type);

// A recommendation's title and icon.
struct RecommendationLook
{
    QString title;
    QString icon;
};
RecommendationLook recommendationLook(const QString &type);

// "N offer(s) applied", else "N offer(s) available", else "No active offers".
QString statusText(int applied, int available);

// What the content area shows, in this order of precedence.
enum class PanelState { Loading, Error, Empty, Sections };
PanelState panelState(bool isLoading, const QString &errorMessage, int applied, int available,
    bool hasBestOffer, int recommendations);

// The available offers without the applied ones (same id), grouped by type in the order the
// types first occur; offers keep their order inside a group.
struct OfferGroup
{
    QString type;
    QList<CartOffer> offers;
};
QList<OfferGroup> availableGroups(
    const QList<CartOffer> &available, const QList<CartOffer> &applied);

// The applied offers counted per type, types in the order of their first occurrence.
QList<std::pair<QString, int>> appliedTypeCounts(const QList<CartOffer> &applied);

// "1 item", "2 items": the number of free-item entries.
QString freeItemsText(int entries);

// The shared icons.
inline const char *const kEmblemIcon = "local_offer"; // header, "percentage", empty state
inline const char *const kGeneralIcon = "sell"; // "Available Offers", other types
inline const char *const kBestIcon = "stars";
inline const char *const kAppliedIcon = "check_circle";
inline const char *const kAppliedBadgeIcon = "done_all";
inline const char *const kCloseIcon = "close";
inline const char *const kComboSavingsIcon = "savings";
inline const char *const kRecommendationsIcon = "lightbulb_outline";

} // namespace OfferRules

} // namespace corvanta

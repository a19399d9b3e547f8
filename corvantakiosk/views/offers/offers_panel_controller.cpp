/*
 * Turns the state of the registered OffersController into five row models and a few plain
 * properties for the offers panel, and passes the panel's actions back to it. Data flows one way:
 * an action asks the controller to change, its offersChanged signal leads to rebuild(), and that
 * replaces the rows of every model before it emits changed. The properties read the controller at
 * the moment they are asked. With no controller registered, the panel shows its empty state and
 * the actions reach nobody.
 */
#include "corvantakiosk/views/offers/offers_panel_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/views/offers/offer_rules.h"
#include "platform/registry/service_registry.h"

#include <QColor>

namespace corvanta {

namespace {

// These replace the type's own colours in the emblem of applied and best cards, so that the form
// stands out whatever the offer's type is.
const QColor kAccent(QStringLiteral("#FF6F00"));
const QColor kApplied(QStringLiteral("#43A047"));
const QColor kAppliedDark(QStringLiteral("#2E7D32"));

QString icon(const char *name)
{
    return QString::fromLatin1(name);
}

// Returns a copy, so the offer handed on stays valid even if the controller changes its list while
// acting on it. With a duplicate id the first one wins.
std::optional<CartOffer> findOffer(const QList<CartOffer> &offers, qint64 id)
{
    for (const CartOffer &offer : offers) {
        if (offer.id == id)
            return offer;
    }
    return std::nullopt;
}

// A heading shares the model with the cards, so its row must have a value for each card role. The
// row is sized from cardRoles() and the roles that mean nothing for a heading stay invalid
// variants.
QVariantList headingRow(const QString &type)
{
    const OfferRules::PanelType look = OfferRules::panelType(type);
    QVariantList row(OffersPanelController::cardRoles().size());
    // The "heading:" and "offer:" prefixes keep the two kinds of key apart inside one model.
    // Positions 0 and 1 rely on "key" and "kind" being the first two roles.
    row[0] = QStringLiteral("heading:") + type;
    row[1] = QStringLiteral("heading");
    const QList<QByteArray> roles = OffersPanelController::cardRoles();
    // Found by name, so roles may be added before these. The names must exist in cardRoles(): a
    // missing one gives index -1, which is out of range.
    row[roles.indexOf("headingText")] = look.displayName;
    row[roles.indexOf("headingIcon")] = look.icon;
    row[roles.indexOf("headingColour")] = look.colour.text;
    return row;
}

} // namespace

// The order is a contract with cardRow(), which lists its values by position. A role added,
// removed or moved here needs the same change there, or the values after it land under the wrong
// names.
QList<QByteArray> OffersPanelController::cardRoles()
{
    return {"key", "kind", "offerId", "form", "name", "typeName", "displayText", "colour",
        "emblemIcon", "emblemStart", "emblemEnd", "badge", "savingsLabel", "savingsIcon",
        "savingsColour", "savingsText", "freeItemsText", "freeItemLines", "totalValueText",
        "userMessage", "headingText", "headingIcon", "headingColour"};
}

// Builds the 23 values in the order of cardRoles(). The form decides the emblem and the badge; the
// type decides the type name, the text colour and the savings row, whichever form the card has. A
// form other than "applied" or "best" gives the plain card.
QVariantList OffersPanelController::cardRow(const CartOffer &offer, const QString &form)
{
    const OfferRules::CardType type = OfferRules::cardType(offer.type);
    const OfferRules::SavingsRow savings = OfferRules::savingsRow(offer.type);
    const bool applied = form == QLatin1String("applied");
    const bool best = !applied && form == QLatin1String("best");

    QString emblemIcon = type.emblemIcon;
    QColor start = type.colour.mid;
    QColor end = type.colour.dark;
    if (applied) {
        emblemIcon = icon(OfferRules::kAppliedIcon);
        start = kApplied;
        end = kAppliedDark;
    } else if (best) {
        emblemIcon = icon(OfferRules::kBestIcon);
        start = kAccent;
        // A factor of 120 divides the brightness by 1.2, which gives the end of the emblem's
        // gradient a slightly deeper orange.
        end = kAccent.darker(120);
    }
    QStringList freeLines;
    // One line for each entry with its quantity, such as "Tea x2".
    for (const CartOfferFreeItem &item : offer.freeItems)
        freeLines << item.name + QStringLiteral(" x") + QString::number(item.quantity);

    // An empty text stands for a part with nothing to show: no badge on a plain card, no savings
    // or total at zero or below, no item count without free items. The last three values belong to
    // headings and stay blank.
    return {QStringLiteral("offer:") + QString::number(offer.id), QStringLiteral("offer"), offer.id,
        form, offer.name, type.typeName, offer.displayText, type.colour.text, emblemIcon, start,
        end,
        best          ? QStringLiteral("BEST")
            : applied ? QStringLiteral("APPLIED")
                      : QString(),
        savings.label, savings.icon, savings.colour,
        offer.savingsAmount > 0
            ? MoneyText::amount(offer.savingsAmount, AppConfig::currencySymbol())
            : QString(),
        offer.freeItems.isEmpty() ? QString()
                                  : OfferRules::freeItemsText(int(offer.freeItems.size())),
        freeLines,
        offer.totalBenefit > 0 ? MoneyText::amount(offer.totalBenefit, AppConfig::currencySymbol())
                               : QString(),
        offer.userMessage, QString(), QString(), QColor()};
}

OffersPanelController::OffersPanelController(QObject *parent)
    : QObject(parent)
    , m_offers(platform::ServiceRegistry::instance().tryFind<OffersController>())
    , m_applied(cardRoles())
    , m_best(cardRoles())
    , m_available(cardRoles())
    , m_recommendations({"key", "title", "icon", "message", "savingsText"})
    , m_typeSummary({"key", "name", "icon", "colour", "count"})
{
    if (m_offers)
        connect(m_offers, &OffersController::offersChanged, this, &OffersPanelController::rebuild);
    else
        diag(QStringLiteral("OffersController not registered - the offers panel shows none"));
    // Runs even without a controller: the models then get empty rows. From here on the signal
    // keeps them up to date.
    rebuild();
}

void OffersPanelController::rebuild()
{
    // The rows are collected in local lists first and handed to the models together at the end.
    QList<QVariantList> applied;
    QList<QVariantList> best;
    QList<QVariantList> available;
    QList<QVariantList> recommendations;
    QList<QVariantList> summary;
    if (m_offers) {
        for (const CartOffer &offer : m_offers->appliedOffers())
            applied << cardRow(offer, QStringLiteral("applied"));
        const auto &bestOffer = m_offers->bestOffer();
        // A best offer that is already applied has its card in the applied list, so it gets no
        // second one here. An unapplied best offer is not taken out of the available list and can
        // show in both places.
        if (bestOffer && !m_offers->isOfferApplied(*bestOffer))
            best << cardRow(*bestOffer, QStringLiteral("best"));
        const QList<OfferRules::OfferGroup> groups
            = OfferRules::availableGroups(m_offers->availableOffers(), m_offers->appliedOffers());
        for (const OfferRules::OfferGroup &group : groups) {
            // With a single type a heading would say nothing the cards don't, so headings start at
            // two groups. The count is taken after the applied offers were dropped.
            if (groups.size() >= 2)
                available << headingRow(group.type);
            for (const CartOffer &offer : group.offers)
                available << cardRow(offer, QStringLiteral("plain"));
        }
        int index = 0;
        for (const Recommendation &each : m_offers->recommendations()) {
            const OfferRules::RecommendationLook look = OfferRules::recommendationLook(each.type);
            // The position serves as the key, so it is unique within one rebuild but says nothing
            // about which recommendation it was before.
            recommendations << QVariantList {QString::number(index++), look.title, look.icon,
                each.message,
                each.potentialSavings > 0 ? tr("Potential savings: ")
                        + MoneyText::amount(each.potentialSavings, AppConfig::currencySymbol())
                                          : QString()};
        }
        for (const auto &[type, count] : OfferRules::appliedTypeCounts(m_offers->appliedOffers())) {
            const OfferRules::PanelType look = OfferRules::panelType(type);
            summary << QVariantList {type, look.displayName, look.icon, look.colour.mid, count};
        }
    }
    m_applied.setRows(std::move(applied));
    m_best.setRows(std::move(best));
    m_available.setRows(std::move(available));
    m_recommendations.setRows(std::move(recommendations));
    m_typeSummary.setRows(std::move(summary));
    // Emitted after all the models are set, so whoever reacts to it finds the rows and the
    // properties in step.
    emit changed();
}

// The counts are the controller's raw ones: available offers that are also applied are included.
// That does not alter the choice, since one applied offer already rules out the empty state.
QString OffersPanelController::state() const
{
    if (!m_offers)
        return QStringLiteral("empty");
    switch (OfferRules::panelState(m_offers->isLoading(), m_offers->errorMessage(),
        int(m_offers->appliedOffers().size()), int(m_offers->availableOffers().size()),
        m_offers->bestOffer().has_value(), int(m_offers->recommendations().size()))) {
    case OfferRules::PanelState::Loading:
        return QStringLiteral("loading");
    case OfferRules::PanelState::Error:
        return QStringLiteral("error");
    case OfferRules::PanelState::Empty:
        return QStringLiteral("empty");
    case OfferRules::PanelState::Sections:
        break;
    }
    return QStringLiteral("sections");
}

// The raw count of available offers is good enough here: it is shown when nothing is applied, and
// then there is no overlap to take off.
QString OffersPanelController::statusText() const
{
    return m_offers ? OfferRules::statusText(
               int(m_offers->appliedOffers().size()), int(m_offers->availableOffers().size()))
                    : OfferRules::statusText(0, 0);
}

QString OffersPanelController::errorMessage() const
{
    return m_offers ? m_offers->errorMessage() : QString();
}

bool OffersPanelController::loading() const
{
    return m_offers && m_offers->isLoading();
}

QString OffersPanelController::appliedHeading() const
{
    const int count = m_offers ? int(m_offers->appliedOffers().size()) : 0;
    return tr("Applied Offers (") + QString::number(count) + QLatin1Char(')');
}

// Checked again at the tap, because the best offer may have gone since its card was drawn.
void OffersPanelController::applyBest()
{
    if (m_offers && m_offers->bestOffer())
        m_offers->applyOffer(*m_offers->bestOffer());
}

// An id no longer in the list is ignored, so a tap on an outdated card does nothing. The lookup
// uses the controller's current list, not the rows.
void OffersPanelController::applyAvailable(qint64 offerId)
{
    if (!m_offers)
        return;
    if (const auto offer = findOffer(m_offers->availableOffers(), offerId))
        m_offers->applyOffer(*offer);
}

void OffersPanelController::removeApplied(qint64 offerId)
{
    if (!m_offers)
        return;
    if (const auto offer = findOffer(m_offers->appliedOffers(), offerId))
        m_offers->removeOffer(*offer);
}

void OffersPanelController::retry()
{
    if (m_offers)
        runInBackground(m_offers->analyzeCart());
}

// True means that the text held a code, not that the code is valid: the check runs in the
// background, and its outcome comes through the controller.
bool OffersPanelController::applyCoupon(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return false;
    if (m_offers)
        runInBackground(m_offers->validateCoupon(code));
    return true;
}

} // namespace corvanta

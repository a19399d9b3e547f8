/*
 * Applies cart offers to an order and takes them off again, keeping the applied list, the
 * available list and the total discount in step. Applying by hand checks for a duplicate, then the
 * stacking rule, then changes the cart and records the offer; removing undoes the cart changes
 * first. Automatic offers follow the same rules as a batch, but are passed over silently where a
 * manual one gets a notice. The total is recomputed from the applied list, not adjusted, and each
 * change of state ends with offerStateChanged().
 */
#include "core_package/controllers/base_offers_controller.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace {

// False for an empty list.
bool anyNotStackable(const QList<CartOffer> &offers)
{
    return std::any_of(
        offers.begin(), offers.end(), [](const CartOffer &offer) { return !offer.stackable; });
}

} // namespace

bool BaseOffersController::isOfferApplied(const CartOffer &offer) const
{
    // Offers are the same when their ids match; a changed name or amount does not make a new
    // offer.
    return std::any_of(m_appliedOffers.begin(), m_appliedOffers.end(),
        [&](const CartOffer &applied) { return applied.id == offer.id; });
}

bool BaseOffersController::_blockedByNonStackable(const CartOffer &offer) const
{
    // The first offer is never blocked, stackable or not. After that both sides must be stackable:
    // with a stackable offer applied, a non-stackable one is refused, and the reverse holds too.
    return !m_appliedOffers.isEmpty() && (anyNotStackable(m_appliedOffers) || !offer.stackable);
}

// An offer can be both a discount and a giver of free items, in which case both parts reach the
// cart. A discount whose savings are zero or negative adds no cart discount.
void BaseOffersController::_applyOfferByType(const CartOffer &offer)
{
    const bool discount = offer.isDiscountOffer();
    const bool freeItems = offer.givesFreeItems();
    if (!discount && !freeItems) {
        qDebug().noquote() << "Offer type not handled:" << offer.type << "for offer" << offer.name;
        return;
    }
    if (discount && offer.savingsAmount > 0)
        applyCartOfferDiscount(offer.id, offer.name, offer.savingsAmount);
    if (freeItems) {
        for (const CartOfferFreeItem &item : offer.freeItems)
            addFreeItemToCart(item, offer.name);
    }
}

void BaseOffersController::_calculateTotalDiscount()
{
    double total = 0.0;
    for (const CartOffer &offer : m_appliedOffers) {
        // The same condition under which _applyOfferByType adds a discount, so the total matches
        // the cart: savings of 50 and 20 beside an offer with free items only give 70.
        if (offer.isDiscountOffer() && offer.savingsAmount > 0)
            total += offer.savingsAmount;
    }
    m_totalDiscount = total;
}

void BaseOffersController::processAutoApplyOffers(const QList<CartOffer> &offers)
{
    // Brackets the batch with cartChangesStarted() and cartChangesEnded(). The destructor makes
    // the closing call even if applying an offer throws; on the normal path it comes after
    // offerStateChanged().
    struct Run
    {
        BaseOffersController *offers;
        explicit Run(BaseOffersController *controller)
            : offers(controller)
        {
            offers->cartChangesStarted();
        }
        ~Run() { offers->cartChangesEnded(); }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
    } run(this);
    for (const CartOffer &offer : offers) {
        if (isOfferApplied(offer))
            continue;
        // List order decides who wins. A non-stackable offer already applied ends the loop, as
        // nothing can join it; a non-stackable candidate is merely skipped. So stackable A,
        // non-stackable B, stackable C applies A and C, while B, A, C applies B alone.
        if (!m_appliedOffers.isEmpty()) {
            if (anyNotStackable(m_appliedOffers))
                break;
            if (!offer.stackable)
                continue;
        }
        _applyOfferByType(offer);
        // Recorded at once, so the checks for the next offer, including the one for a repeated id,
        // already see it.
        m_appliedOffers.append(offer);
    }
    _calculateTotalDiscount();
    offerStateChanged();
}

void BaseOffersController::applyOffer(const CartOffer &offer)
{
    try {
        if (isOfferApplied(offer)) {
            showOfferNotice(NoticeKind::Info, QStringLiteral("Offer Already Applied"),
                QStringLiteral("This offer is already active on your order"), 3000);
            return;
        }
        if (_blockedByNonStackable(offer)) {
            showOfferNotice(NoticeKind::Error, QStringLiteral("Cannot Apply Offer"),
                QStringLiteral("This Offer Is Not Valid With Other Offers."), 4000);
            return;
        }
        // The cart is changed before the offer is recorded, so an exception here keeps it out of
        // the applied list and leads to the error notice below.
        _applyOfferByType(offer);
        m_appliedOffers.append(offer);
        m_availableOffers.removeIf(
            [&](const CartOffer &available) { return available.id == offer.id; });
        _calculateTotalDiscount();
        offerStateChanged();
        // While the automatic flag is set, the success notice is held back; the two refusals above
        // are shown regardless.
        if (!m_isProcessingAutoApply) {
            showOfferNotice(NoticeKind::Success, QStringLiteral("Offer Applied!"),
                offer.name + QStringLiteral(" has been applied to your order"), 3000);
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "Error applying offer:" << e.what();
        showOfferNotice(NoticeKind::Error, QStringLiteral("Error"),
            QStringLiteral("Failed to apply offer. Please try again."), 3000);
    }
}

void BaseOffersController::removeOffer(const CartOffer &given)
{
    // The caller may pass an element of the applied list itself, which the removal below
    // destroys: work on a copy.
    const CartOffer offer = given;
    try {
        // Undoes with the keys used when applying: the offer's id for the discount, the item and
        // the offer's name for free items.
        if (offer.isDiscountOffer())
            removeCartOfferDiscount(offer.id);
        for (const CartOfferFreeItem &item : offer.freeItems)
            removeCartFreeItem(item, offer.name);
        m_appliedOffers.removeIf([&](const CartOffer &applied) { return applied.id == offer.id; });
        // Goes back on the available list only if its id is not there yet, which avoids a double
        // entry.
        const bool offered = std::any_of(m_availableOffers.begin(), m_availableOffers.end(),
            [&](const CartOffer &available) { return available.id == offer.id; });
        if (!offered)
            m_availableOffers.append(offer);
        _calculateTotalDiscount();
        offerStateChanged();
        showOfferNotice(NoticeKind::Warning, QStringLiteral("Offer Removed"),
            offer.name + QStringLiteral(" has been removed from your order"), 3000);
    } catch (const std::exception &e) {
        // Unlike in applyOffer, a failure is only logged and no notice is shown.
        qDebug().noquote() << "Error removing offer:" << e.what();
    }
}

void BaseOffersController::setAvailableOffers(QList<CartOffer> offers)
{
    m_availableOffers = std::move(offers);
    offerStateChanged();
}

void BaseOffersController::setProcessingAutoApply(bool processing)
{
    m_isProcessingAutoApply = processing;
    offerStateChanged();
}

void BaseOffersController::resetOfferState()
{
    // Clears this controller's own record only; no call is made here to take discounts or free
    // items out of the cart.
    m_appliedOffers.clear();
    m_availableOffers.clear();
    m_totalDiscount = 0.0;
    offerStateChanged();
}

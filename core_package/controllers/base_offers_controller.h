#pragma once

#include "core_package/models/cart_offer.h"

#include <QList>
#include <QString>

// The offer engine: which offers are in force, which the customer may still apply, and the
// discount they give. It knows offers, not carts: it reaches the cart only through four hooks
// that the application's controller implements.
//
// Applying an offer acts by its type (compared in any case): "percentage", "fixed_amount",
// "minimum_order", "first_order", "category_discount" and "tiered" put a discount (the offer's
// saving, when above 0) into the cart; "bogo", "buy_x_get_y" and "free_item" put their free
// items into it; "combo" does both; any other type applies nothing but is listed as applied.
// totalDiscount is the sum of the savings of the applied offers that put a discount into the
// cart, so it always equals the discounts the cart holds.
class BaseOffersController
{
public:
    virtual ~BaseOffersController() = default;

    const QList<CartOffer> &appliedOffers() const { return m_appliedOffers; }
    const QList<CartOffer> &availableOffers() const { return m_availableOffers; }
    double totalDiscount() const { return m_totalDiscount; }
    bool isProcessingAutoApply() const { return m_isProcessingAutoApply; }

    // Applies the automatic offers in order: an offer already applied is skipped; once an
    // applied offer is not stackable the rest are passed over; a non-stackable offer joins no
    // other. Shows nothing.
    void processAutoApplyOffers(const QList<CartOffer> &offers);
    // The customer's (or a coupon's) application of one offer, with its notices.
    void applyOffer(const CartOffer &offer);
    // Takes an applied offer's discount and free items out of the cart and offers it again.
    void removeOffer(const CartOffer &offer);
    bool isOfferApplied(const CartOffer &offer) const;

protected:
    // ---- Hooks on the cart ----
    virtual void applyCartOfferDiscount(qint64 offerId, const QString &offerName, double amount)
        = 0;
    virtual void removeCartOfferDiscount(qint64 offerId) = 0;
    virtual void addFreeItemToCart(const CartOfferFreeItem &item, const QString &offerName) = 0;
    virtual void removeCartFreeItem(const CartOfferFreeItem &item, const QString &offerName) = 0;
    virtual void clearAllCartOfferDiscounts() = 0;
    // A run of hook calls made together starts and ends (the end is told however the run
    // ends), so that the cart may do its bookkeeping once for the whole run.
    virtual void cartChangesStarted() { }
    virtual void cartChangesEnded() { }

    // ---- What the application shows ----
    enum class NoticeKind { Info, Success, Warning, Error };
    virtual void showOfferNotice(
        NoticeKind kind, const QString &title, const QString &message, int durationMs)
        = 0;
    // The offer state changed (applied, available, total, processing flag).
    virtual void offerStateChanged() { }

    void _applyOfferByType(const CartOffer &offer);
    void _calculateTotalDiscount();
    void setAvailableOffers(QList<CartOffer> offers);
    void setProcessingAutoApply(bool processing);
    // Empties the applied and available offers and the total.
    void resetOfferState();

private:
    bool _blockedByNonStackable(const CartOffer &offer) const;

    QList<CartOffer> m_appliedOffers;
    QList<CartOffer> m_availableOffers;
    double m_totalDiscount = 0.0;
    bool m_isProcessingAutoApply = false;
};

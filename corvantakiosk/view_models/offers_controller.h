#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/product.h"
#include "corvantakiosk/services/offers_service.h"
#include "platform/registry/service_registry.h"

#include "core_package/controllers/base_offers_controller.h"
#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace corvanta {

class CartController;

// The application's offers: the back-office's cart analysis turned into applied offers, their
// discounts and free items in the cart, the offers the customer may still apply, the best
// offer, recommendations and coupons.
//
// Every change of the cart's list asks for an analysis 500 ms later (the cart asks for one
// 300 ms after each of its own changes too). Each request takes the next generation number;
// a reply that arrives after a later request was sent is dropped, so an older cart's offers
// are never applied over a newer cart.
//
// The cart's offer discounts always follow the applied offers: whenever an analysis is
// processed the cart's discounts are rebuilt from the offers that stay applied, and cleared
// with them.
class OffersController : public QObject, public platform::Lifecycle, public BaseOffersController
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY offersChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY offersChanged)
    Q_PROPERTY(double totalDiscount READ totalDiscount NOTIFY offersChanged)
    Q_PROPERTY(int appliedOfferCount READ appliedOfferCount NOTIFY offersChanged)
public:
    using Json = core::json::Json;

    struct Durations
    {
        // From a change of the cart's list to the analysis.
        std::chrono::milliseconds analysisDelay {500};
        // A failed catalogue load n is tried again after n times this, as the menu prefetch.
        std::chrono::milliseconds catalogueRetryStep {std::chrono::seconds(2)};
    };
    // The catalogue that free items are taken from; by default the back-office's products for
    // the store record in force.
    using ProductLoader = std::function<QCoro::Task<QList<Product>>()>;
    // Loads of the catalogue in one round, as the menu prefetch.
    static constexpr int kCatalogueAttempts = 3;

    explicit OffersController(QObject *parent = nullptr);
    OffersController(QObject *parent, Durations durations, ProductLoader loader = {});

    // Joins the registered cart controller, which must be there (a missing one raises
    // RegistryError), and watches its list. The catalogue speaks for this kiosk's tenant,
    // branch and device, so it is loaded once the store record is in force
    // (StoreInfoManager::storeInfoInstalled), at once when it already is, and loaded again
    // when a record of another tenant, branch or device is put in force.
    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    int appliedOfferCount() const { return int(appliedOffers().size()); }
    const QList<Recommendation> &recommendations() const { return m_recommendations; }
    const std::optional<CartOffer> &bestOffer() const { return m_bestOffer; }
    const std::optional<CartAnalysisResponse> &analysisResponse() const
    {
        return m_analysisResponse;
    }
    const QList<Product> &allProducts() const { return m_allProducts; }
    // The catalogue of the store record in force has loaded.
    bool productsLoaded() const { return m_productsLoaded; }
    // A round of catalogue loads is running.
    bool productsLoading() const { return m_productsLoading; }
    // Free items of applied offers that wait for the catalogue.
    int waitingFreeItemCount() const { return int(m_waitingFreeItems.size()); }
    // The number of the latest analysis request.
    quint64 analysisGeneration() const { return m_generation; }
    // Analyses of its own changes still waiting for their delay to pass.
    int analysesScheduled() const { return m_analysesScheduled; }

    // Sends the cart to the analysis and applies the automatic offers of the reply.
    QCoro::Task<> analyzeCart();
    // Validates a coupon and applies its offer, with notices.
    QCoro::Task<> validateCoupon(QString code);
    // Removes every offer effect: the cart's discounts and reward lines and the offer state.
    void clearAllOffers();
    void clearAllFreeItems();
    bool isOfferApplied(const CartOffer &offer) const
    {
        return BaseOffersController::isOfferApplied(offer);
    }
    // {} with no offer applied; else {"applied_offer_ids": [ids in order],
    // "total_offer_discount": totalDiscount}.
    Json getOrderPayloadData() const;

    // One cart item entry per line (see OffersService). Raises std::invalid_argument when a
    // line's id is not a whole number.
    static Json _prepareCartItemsForAnalysis(const QList<CartItem> &lines);
    static std::optional<qint64> _getVariationIdFromCartItem(const CartItem &line);
    static CartOffer _createOfferFromCouponData(const Json &data, const QString &code);
    static Product _createFreeProduct(const Product &product);

signals:
    void offersChanged();

protected:
    void applyCartOfferDiscount(qint64 offerId, const QString &offerName, double amount) override;
    void removeCartOfferDiscount(qint64 offerId) override;
    void addFreeItemToCart(const CartOfferFreeItem &item, const QString &offerName) override;
    void removeCartFreeItem(const CartOfferFreeItem &item, const QString &offerName) override;
    void clearAllCartOfferDiscounts() override;
    void cartChangesStarted() override;
    void cartChangesEnded() override;
    void showOfferNotice(
        NoticeKind kind, const QString &title, const QString &message, int durationMs) override;
    void offerStateChanged() override;

private:
    // Who the catalogue is for.
    struct StoreIdentity
    {
        qint64 tenantId = 0;
        qint64 branchId = 0;
        qint64 deviceId = 0;
        bool operator==(const StoreIdentity &) const = default;
        static StoreIdentity inForce();
    };
    struct WaitingFreeItem
    {
        CartOfferFreeItem item;
        QString offerName;
    };

    void _onStoreInfoInstalled();
    void _startLoadingProducts();
    QCoro::Task<> _loadProducts(quint64 round);
    void _addWaitingFreeItems();
    bool _offerStillGives(const CartOfferFreeItem &item, const QString &offerName) const;
    void _processAnalysisResponse(const CartAnalysisData &data);
    void _clearOffers();
    void _syncCartDiscounts();
    void _scheduleAnalysis();

    Durations m_durations;
    ProductLoader m_loader;
    OffersService m_offersService;
    QPointer<CartController> m_cart;
    // The carts whose saves a run of changes holds, released in turn at its end.
    QList<QPointer<CartController>> m_heldCarts;
    QList<Recommendation> m_recommendations;
    std::optional<CartOffer> m_bestOffer;
    std::optional<CartAnalysisResponse> m_analysisResponse;
    QList<Product> m_allProducts;
    bool m_productsLoaded = false;
    bool m_productsLoading = false;
    // The store the loaded (or loading) catalogue belongs to; none before the first load.
    std::optional<StoreIdentity> m_catalogueStore;
    // A newer round of loads makes the older one drop what it brings.
    quint64 m_catalogueRound = 0;
    QList<WaitingFreeItem> m_waitingFreeItems;
    bool m_isLoading = false;
    QString m_errorMessage;
    quint64 m_generation = 0;
    int m_analysesScheduled = 0;
};

} // namespace corvanta

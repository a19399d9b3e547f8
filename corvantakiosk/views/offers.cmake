# The offers panel and its views: the offer card, the coupon entry, the applied offers and the
# recommendations.
list(APPEND CORVANTA_SHELL_FILES
    views/offers/offer_rules.h views/offers/offer_rules.cpp
    views/offers/offers_panel_controller.h views/offers/offers_panel_controller.cpp
    views/offers/OffersPanel.qml
    views/offers/OfferCard.qml
    views/offers/OfferSectionHeader.qml
    views/offers/CouponInputWidget.qml
    views/offers/AppliedOffersWidget.qml
    views/offers/RecommendationsWidget.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/offers)

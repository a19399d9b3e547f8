# Ordering and payment: the order body, placement and settlement of the payment controller, the
# print run's data, the receipt-field helpers and the card gateway service.
list(APPEND CORVANTA_SHELL_FILES
    view_models/payment_order_body.cpp
    view_models/payment_receipt_data.cpp
    view_models/payment_accepted_order.cpp
    view_models/payment_screens.h view_models/payment_screens.cpp
    services/card_checkout.h services/card_checkout.cpp
    view_models/payment_service.h view_models/payment_service.cpp
    utils/kiosk_receipt_fields.h utils/kiosk_receipt_fields.cpp
    utils/display_order_number.h utils/display_order_number.cpp
)

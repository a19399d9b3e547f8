# The offer engine of the cart (its records live in models/cart_offer.*).
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../models/cart_offer.h
    ${CMAKE_CURRENT_LIST_DIR}/../models/cart_offer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/base_offers_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/base_offers_controller.cpp
)

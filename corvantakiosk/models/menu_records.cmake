# The menu's records: products, categories, menu windows, cart lines, and the pricing rules
# that read them (price by choice, fixed weight variants, unit conversion of weighed lines).
list(APPEND CORVANTA_RECORDS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/order_type.h
    ${CMAKE_CURRENT_LIST_DIR}/order_type.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_names.h
    ${CMAKE_CURRENT_LIST_DIR}/service_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_attribute.h
    ${CMAKE_CURRENT_LIST_DIR}/item_attribute.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product.h
    ${CMAKE_CURRENT_LIST_DIR}/product.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_fields.h
    ${CMAKE_CURRENT_LIST_DIR}/product_fields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_reply_reader.h
    ${CMAKE_CURRENT_LIST_DIR}/menu_reply_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sub_category_info.h
    ${CMAKE_CURRENT_LIST_DIR}/sub_category_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/category.h
    ${CMAKE_CURRENT_LIST_DIR}/category.cpp
    ${CMAKE_CURRENT_LIST_DIR}/outlet_menu_window.h
    ${CMAKE_CURRENT_LIST_DIR}/outlet_menu_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weight_variant.h
    ${CMAKE_CURRENT_LIST_DIR}/weight_variant.cpp
    ${CMAKE_CURRENT_LIST_DIR}/customisation_attributes.h
    ${CMAKE_CURRENT_LIST_DIR}/customisation_attributes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cart_item.h
    ${CMAKE_CURRENT_LIST_DIR}/cart_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/price_by_choice.h
    ${CMAKE_CURRENT_LIST_DIR}/price_by_choice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unit_converter.h
    ${CMAKE_CURRENT_LIST_DIR}/unit_converter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/catalogue_row_conversion.h
    ${CMAKE_CURRENT_LIST_DIR}/catalogue_row_conversion.cpp
)

# The store record and its parts, the branch, tenant, user, table, settings and order-reply
# records, the seat range of a seat screen and the home banner set.
list(APPEND CORVANTA_RECORDS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/store_info.h
    ${CMAKE_CURRENT_LIST_DIR}/store_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_info.h
    ${CMAKE_CURRENT_LIST_DIR}/device_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kiosk_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/kiosk_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/razorpay_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/razorpay_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/license_info.h
    ${CMAKE_CURRENT_LIST_DIR}/license_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tax_info.h
    ${CMAKE_CURRENT_LIST_DIR}/tax_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/applied_tax.h
    ${CMAKE_CURRENT_LIST_DIR}/applied_tax.cpp
    ${CMAKE_CURRENT_LIST_DIR}/branch_model.h
    ${CMAKE_CURRENT_LIST_DIR}/branch_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tenant_model.h
    ${CMAKE_CURRENT_LIST_DIR}/tenant_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user.h
    ${CMAKE_CURRENT_LIST_DIR}/user.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_model.h
    ${CMAKE_CURRENT_LIST_DIR}/table_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.h
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dining_order_response.h
    ${CMAKE_CURRENT_LIST_DIR}/dining_order_response.cpp
    ${CMAKE_CURRENT_LIST_DIR}/banner_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/banner_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seat_range.h
    ${CMAKE_CURRENT_LIST_DIR}/seat_range.cpp
)

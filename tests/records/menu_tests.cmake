# Tests of the menu records, the stored catalogue rows and the special-group schedules.
kiosk_add_test(tst_product SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_product.cpp LIBS corvanta_records)
kiosk_add_test(tst_menu_structure SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menu_structure.cpp
    LIBS corvanta_records)
kiosk_add_test(tst_price_by_choice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_price_by_choice.cpp
    LIBS corvanta_records)
kiosk_add_test(tst_stored_catalogue_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stored_catalogue_rows.cpp
    LIBS corvanta_records)
kiosk_add_test(tst_special_groups SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_special_groups.cpp
    LIBS core_package)
kiosk_add_test(tst_cart_item SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cart_item.cpp LIBS corvanta_records)
kiosk_add_test(tst_menu_reply_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menu_reply_reader.cpp
    ${PROJECT_SOURCE_DIR}/bench/generated_menu.cpp LIBS corvanta_records)

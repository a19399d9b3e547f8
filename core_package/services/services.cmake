# The local store of the menu.
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/branch_settings_source.h
    ${CMAKE_CURRENT_LIST_DIR}/cbor_cursor.h
    ${CMAKE_CURRENT_LIST_DIR}/database_service.h
    ${CMAKE_CURRENT_LIST_DIR}/database_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_boxes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/local_store_boxes.h
    ${CMAKE_CURRENT_LIST_DIR}/menu_save.h
    ${CMAKE_CURRENT_LIST_DIR}/product_rows.h
    ${CMAKE_CURRENT_LIST_DIR}/product_rows.cpp
)
list(APPEND CORE_PACKAGE_LIBS boxstore)

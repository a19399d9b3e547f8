# The stored catalogue rows of the local store and the special-group records.
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/product.h
    ${CMAKE_CURRENT_LIST_DIR}/product.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_variation.h
    ${CMAKE_CURRENT_LIST_DIR}/product_variation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_addon.h
    ${CMAKE_CURRENT_LIST_DIR}/product_addon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/category.h
    ${CMAKE_CURRENT_LIST_DIR}/category.cpp
    ${CMAKE_CURRENT_LIST_DIR}/special_group_values.h
    ${CMAKE_CURRENT_LIST_DIR}/special_group_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/special_group_schedule.h
    ${CMAKE_CURRENT_LIST_DIR}/special_group_schedule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/special_group_record.h
    ${CMAKE_CURRENT_LIST_DIR}/special_group_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/special_groups_snapshot.h
    ${CMAKE_CURRENT_LIST_DIR}/special_groups_snapshot.cpp
)

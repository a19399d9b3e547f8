# The kiosk's logging areas, shared by every library of the kiosk.
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/log_categories.h
    ${CMAKE_CURRENT_LIST_DIR}/log_categories.cpp
)

# The JSON value layer of every record.
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json.h
    ${CMAKE_CURRENT_LIST_DIR}/json_value.h
    ${CMAKE_CURRENT_LIST_DIR}/json_value.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_errors.h
    ${CMAKE_CURRENT_LIST_DIR}/json_errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_cast.h
    ${CMAKE_CURRENT_LIST_DIR}/json_cast.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_form.h
    ${CMAKE_CURRENT_LIST_DIR}/text_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/number_parse.h
    ${CMAKE_CURRENT_LIST_DIR}/number_parse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iso_date_time.h
    ${CMAKE_CURRENT_LIST_DIR}/iso_date_time.cpp
    ${CMAKE_CURRENT_LIST_DIR}/local_time_zone.h
    ${CMAKE_CURRENT_LIST_DIR}/text_order.h
    ${CMAKE_CURRENT_LIST_DIR}/text_order.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lazy_json.h
    ${CMAKE_CURRENT_LIST_DIR}/lazy_json.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_table.h
)

# The reading of JSON text on its own, without Qt, so that the platform layer (preferences) reads
# with the same parser and limits as the application.
add_library(kioskjson STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simd_parse.h
    ${CMAKE_CURRENT_LIST_DIR}/simd_parse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_text.h
    ${CMAKE_CURRENT_LIST_DIR}/json_text.cpp
)
set_target_properties(kioskjson PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(kioskjson PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kioskjson PUBLIC nlohmann_json::nlohmann_json simdjson::simdjson)

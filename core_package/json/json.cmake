# The JSON value layer of every record.
list(APPEND CORE_PACKAGE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json.h
    ${CMAKE_CURRENT_LIST_DIR}/json_value.h
    ${CMAKE_CURRENT_LIST_DIR}/json_value.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_writer.h
    ${CMAKE_CURRENT_LIST_DIR}/json_writer.cpp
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


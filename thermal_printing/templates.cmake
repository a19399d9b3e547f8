# Receipt template language: parser, item rows, placeholders, built-in and configured
# templates, receipt data preparation and the kitchen-ticket notes.
list(APPEND THERMAL_PRINTING_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_values.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_template_error.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_template_parser.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_template_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_placeholders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_item_rows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_template_elements.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_templates.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_templates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_template_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_data_helper.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_data_helper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utils/kot_notes.h
    ${CMAKE_CURRENT_LIST_DIR}/utils/kot_notes.cpp
)

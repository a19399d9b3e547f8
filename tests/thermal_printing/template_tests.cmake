# Receipt template language: parser, item rows, placeholders, templates, data preparation.
set(_here ${CMAKE_CURRENT_LIST_DIR})
kiosk_add_test(tst_receipt_placeholders SOURCES ${_here}/tst_receipt_placeholders.cpp
    ${_here}/template_test_support.h LIBS thermal_printing)
kiosk_add_test(tst_receipt_template_parser SOURCES ${_here}/tst_receipt_template_parser.cpp
    ${_here}/template_test_support.h ${_here}/escpos_loopback_server.h LIBS thermal_printing)
kiosk_add_test(tst_receipt_item_rows SOURCES ${_here}/tst_receipt_item_rows.cpp
    ${_here}/template_test_support.h LIBS thermal_printing)
kiosk_add_test(tst_receipt_templates SOURCES ${_here}/tst_receipt_templates.cpp
    ${_here}/template_test_support.h LIBS thermal_printing)
kiosk_add_test(tst_receipt_data SOURCES ${_here}/tst_receipt_data.cpp
    ${_here}/template_test_support.h LIBS thermal_printing)
kiosk_add_test(tst_receipt_parser_fuzz SOURCES ${_here}/tst_receipt_parser_fuzz.cpp
    ${_here}/template_test_support.h LIBS thermal_printing)

# Printer record, ESC/POS generator, pictures and logo cache; golden receipts made with
# tools/receipt_bytes.
set(_here ${CMAKE_CURRENT_LIST_DIR})
kiosk_add_test(tst_thermal_printer SOURCES ${_here}/tst_thermal_printer.cpp LIBS thermal_printing)
kiosk_add_test(tst_escpos_generator SOURCES ${_here}/tst_escpos_generator.cpp LIBS thermal_printing)
kiosk_add_test(tst_escpos_fuzz SOURCES ${_here}/tst_escpos_fuzz.cpp LIBS thermal_printing)
kiosk_add_test(tst_receipt_images SOURCES ${_here}/tst_receipt_images.cpp LIBS thermal_printing)
kiosk_add_test(tst_logo_cache SOURCES ${_here}/tst_logo_cache.cpp ${_here}/escpos_loopback_server.h
    LIBS thermal_printing)
kiosk_add_test(tst_escpos_golden SOURCES ${_here}/tst_escpos_golden.cpp LIBS receipt_bytes_core)

# The tool itself, from its command line: options compose into the same receipt as a case.
if(TARGET receipt-bytes)
    set(_golden ${_here}/data/escpos)
    add_test(NAME receipt_bytes_cli
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:receipt-bytes>
            "-DARGS=--template;receipt;--data;${_golden}/order_receipt.json;--logo;${_golden}/outlet_logo.png;--paper;58"
            -DEXPECTED=${_golden}/builtin_receipt_58mm.bin
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/receipt_bytes_cli.bin
            -P ${_here}/receipt_bytes_cli.cmake)
    add_test(NAME receipt_bytes_cli_test_page
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:receipt-bytes>
            "-DARGS=--test-page;--now;2026-01-31T14:05:09"
            -DEXPECTED=${_golden}/test_page_80mm.bin
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/receipt_bytes_cli_test_page.bin
            -P ${_here}/receipt_bytes_cli.cmake)
endif()

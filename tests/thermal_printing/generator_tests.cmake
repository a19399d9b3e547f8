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

# Printer storage, the printer manager, the printer provider and order printing end to end.
set(_here ${CMAKE_CURRENT_LIST_DIR})
kiosk_add_test(tst_printer_storage
    SOURCES ${_here}/tst_printer_storage.cpp ${_here}/printing_test_support.h
    LIBS thermal_printing kiosk_test_support)
kiosk_add_test(tst_printer_manager
    SOURCES ${_here}/tst_printer_manager.cpp ${_here}/printing_test_support.h
    LIBS thermal_printing kiosk_test_support)
kiosk_add_test(tst_printer_provider
    SOURCES ${_here}/tst_printer_provider.cpp ${_here}/printing_test_support.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_order_printing_end_to_end
    SOURCES ${_here}/tst_order_printing_end_to_end.cpp ${_here}/printing_test_support.h
    LIBS corvanta_shell kioskplugins kiosk_test_support TIMEOUT 60)

# The staff settings: the shell and its pages, their controllers without a window and the
# screens through the real QML offscreen.
kiosk_add_test(tst_settings_screen SOURCES tst_settings_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# The printer settings page and the add-printer drawer: their rules, their controllers against
# a real printer box, the printer emulator and the fake back-office, and the screens offscreen.
kiosk_add_test(tst_printer_settings_rules SOURCES tst_printer_settings_rules.cpp
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_printer_settings SOURCES tst_printer_settings.cpp
    ${PROJECT_SOURCE_DIR}/tests/printers/printing_test_support.h
    LIBS corvanta_shell kioskplugins kiosk_test_support TIMEOUT 120)
kiosk_add_test(tst_printer_settings_screen SOURCES tst_printer_settings_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/printers/printing_test_support.h
    LIBS corvanta_shell kioskplugins kiosk_test_support TIMEOUT 120)

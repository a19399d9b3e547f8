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
# The rules of the settings pages without a window: branch and device information from the
# store record, the banner page's media rows and picker, the payment integrations.
kiosk_add_test(tst_settings_pages SOURCES tst_settings_pages.cpp controller_fixture.h
    test_folders.h LIBS corvanta_shell kiosk_test_support)
# The settings pages on screen: banner settings with a stand-in file picker, the data sync
# against the fake back-office, the information pages and the payment integrations page.
kiosk_add_test(tst_settings_pages_screen SOURCES tst_settings_pages_screen.cpp
    menu_services_fixture.h ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# The category layout page and its order editor, against the fake back-office's outlet.
kiosk_add_test(tst_category_order SOURCES tst_category_order.cpp menu_services_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)

# The staff settings: the shell and its pages, their controllers without a window and the
# screens through the real QML offscreen.
kiosk_add_test(tst_settings_screen SOURCES tst_settings_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# The category layout page and its order editor, against the fake back-office's outlet.
kiosk_add_test(tst_category_order SOURCES tst_category_order.cpp menu_services_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)

# The attract screen and the staff PIN dialog, driven through the real QML offscreen.
kiosk_add_test(tst_attract_screen SOURCES tst_attract_screen.cpp ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_slideshow_model SOURCES tst_slideshow_model.cpp LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_pin_entry SOURCES tst_pin_entry.cpp ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_banner_settings SOURCES tst_banner_settings.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support)

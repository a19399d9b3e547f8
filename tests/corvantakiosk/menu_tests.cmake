# The service selection with its seat picker, and the menu's parts, driven through the real
# QML offscreen; the card's rules and the category visuals.
kiosk_add_test(tst_service_selection_screen SOURCES tst_service_selection_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_menu_parts SOURCES tst_menu_parts.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# The rules behind the menu screens, without a window: service names, spice level, seat timing,
# filter chips, the menu's filters and windows, the customisation sheet's prices.
kiosk_add_test(tst_menu_rules SOURCES tst_menu_rules.cpp LIBS corvanta_shell kiosk_test_support)
# The menu page against the fake back-office serving the sample outlet.
kiosk_add_test(tst_menu_screen SOURCES tst_menu_screen.cpp menu_services_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# Text entry by touch: the process types on Qt Virtual Keyboard, as the kiosk does on Linux.
kiosk_add_test(tst_touch_keyboard SOURCES tst_touch_keyboard.cpp menu_services_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# Qt Virtual Keyboard's key taps type nothing now and then while the machine is busy with other
# tests (the key shows pressed, the focused field gets no text; not yet explained): it runs alone.
set_tests_properties(tst_touch_keyboard PROPERTIES RUN_SERIAL TRUE)

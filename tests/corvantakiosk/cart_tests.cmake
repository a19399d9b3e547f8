# The cart page, its lines and dialogs, the checkout line, the contact block and the offers
# panel: their rules without a window, and the real screens offscreen against the fake
# back-office.
kiosk_add_test(tst_cart_rules SOURCES tst_cart_rules.cpp LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_cart_screen SOURCES tst_cart_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support TIMEOUT 180)

# Checkout and its payment panel: their rules without a window, and the real page offscreen
# against the fake back-office.
kiosk_add_test(tst_checkout_screen SOURCES tst_checkout_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support TIMEOUT 180)

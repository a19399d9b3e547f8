# The end of an order: the print confirmation's state without a window (with the payment
# update the back-office does not take), and the print confirmation and order success screens
# offscreen, against the fake back-office.
kiosk_add_test(tst_order_end SOURCES tst_order_end.cpp controller_fixture.h
    test_folders.h LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_order_end_screens SOURCES tst_order_end_screens.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support TIMEOUT 180)

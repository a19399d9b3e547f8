kiosk_add_test(tst_qr_payment SOURCES tst_qr_payment.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support TIMEOUT 180)
kiosk_add_test(tst_qr_payment_screen SOURCES tst_qr_payment_screen.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support TIMEOUT 180)

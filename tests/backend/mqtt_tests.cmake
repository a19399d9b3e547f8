# The payment-event client against a real broker on loopback.
kiosk_add_test(tst_mqtt_service SOURCES tst_mqtt_service.cpp
    LIBS corvanta_shell kiosk_test_support TIMEOUT 120)

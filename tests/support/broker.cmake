# The MQTT broker fixture: a real broker on a free loopback port, with a publisher.
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
list(APPEND KIOSK_TEST_SUPPORT_SOURCES mosquitto_broker.h mosquitto_broker.cpp)
list(APPEND KIOSK_TEST_SUPPORT_LIBS PkgConfig::MOSQUITTO)

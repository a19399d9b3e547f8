# The payment-event client: libmosquitto driven by the application's event loop.
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
list(APPEND CORVANTA_SHELL_FILES
    services/mqtt_payment_event.h services/mqtt_payment_event.cpp
    services/mqtt_service.h services/mqtt_service.cpp)
list(APPEND CORVANTA_SHELL_LIBS PkgConfig::MOSQUITTO)

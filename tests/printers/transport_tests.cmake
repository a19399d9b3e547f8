# Printer transports against a loopback printer emulator and stand-ins of the spooler and USB.
kiosk_add_test(tst_network_transport SOURCES tst_network_transport.cpp
    LIBS thermal_printing kioskplugins kiosk_test_support TIMEOUT 60)
kiosk_add_test(tst_usb_transport SOURCES tst_usb_transport.cpp
    LIBS thermal_printing kioskplugins kiosk_test_support TIMEOUT 60)
kiosk_add_test(tst_spooler_transport SOURCES tst_spooler_transport.cpp
    LIBS thermal_printing kiosk_test_support TIMEOUT 60)
kiosk_add_test(tst_bluetooth_transport SOURCES tst_bluetooth_transport.cpp
    LIBS thermal_printing kioskplugins kiosk_test_support TIMEOUT 60)
kiosk_add_test(tst_label_adapters SOURCES tst_label_adapters.cpp
    LIBS thermal_printing kiosk_test_support TIMEOUT 60)

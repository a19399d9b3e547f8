kiosk_add_test(tst_network_connectivity SOURCES tst_network_connectivity.cpp
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_sync_service SOURCES tst_sync_service.cpp
    LIBS corvanta_shell kiosk_test_support)

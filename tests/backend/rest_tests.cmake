# The back-office REST client, its fetch hooks and the stock checks, against the fake
# back-office on 127.0.0.1.
kiosk_add_test(tst_api_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_api_service.cpp
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_sample_backoffice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sample_backoffice.cpp
    LIBS Qt6::Network nlohmann_json::nlohmann_json kiosk_test_support)
add_dependencies(tst_sample_backoffice sample-backoffice printer-emulator)

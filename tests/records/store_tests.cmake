# Tests of the store records, configuration, secure storage and store-information manager.
if(TARGET corvanta_records)
    kiosk_add_test(tst_store_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_records.cpp
        LIBS corvanta_records LABELS records)
endif()
if(TARGET corvanta_records)
    kiosk_add_test(tst_secure_app_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_secure_app_storage.cpp
        LIBS corvanta_records LABELS records)
endif()
if(TARGET corvanta_records)
    # The keychain backend for real: a private D-Bus session with an unlocked keyring.
    kiosk_add_test(tst_keychain_secret_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychain_secret_store.cpp
        LIBS corvanta_records LABELS records
        WRAPPER ${PROJECT_SOURCE_DIR}/tests/support/with-secret-service.sh)
endif()
if(TARGET corvanta_records)
    kiosk_add_test(tst_store_info_manager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_info_manager.cpp
        LIBS corvanta_records LABELS records)
endif()
if(TARGET corvanta_records)
    # No session bus here, so secure storage must fall back to the owner-only file.
    kiosk_add_test(tst_store_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_config.cpp
        LIBS corvanta_records LABELS records
        ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kiosk-test-bus;DISPLAY=")
endif()

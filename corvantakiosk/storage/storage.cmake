# Secure storage (Secret Service through QtKeychain, or an owner-only file), the
# store-information manager and the demo-mode switches.
find_package(Qt6Keychain REQUIRED)
list(APPEND CORVANTA_RECORDS_LIBS qt6keychain)
list(APPEND CORVANTA_RECORDS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/records_diag.h
    ${CMAKE_CURRENT_LIST_DIR}/records_diag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_redaction.h
    ${CMAKE_CURRENT_LIST_DIR}/secret_redaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_store.h
    ${CMAKE_CURRENT_LIST_DIR}/secret_store_factory.h
    ${CMAKE_CURRENT_LIST_DIR}/secret_store_factory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keychain_secret_store.h
    ${CMAKE_CURRENT_LIST_DIR}/keychain_secret_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_secret_store.h
    ${CMAKE_CURRENT_LIST_DIR}/file_secret_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secure_app_storage.h
    ${CMAKE_CURRENT_LIST_DIR}/secure_app_storage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_info_manager.h
    ${CMAKE_CURRENT_LIST_DIR}/store_info_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_mode_service.h
    ${CMAKE_CURRENT_LIST_DIR}/demo_mode_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accepted_order_record.h
    ${CMAKE_CURRENT_LIST_DIR}/accepted_order_record.cpp
)

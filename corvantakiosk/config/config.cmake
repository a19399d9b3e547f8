# Configuration: the environment file's values, the installation settings and files, request
# headers and app settings, and the process-wide HTTP client factory.
list(APPEND CORVANTA_RECORDS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/environment.h
    ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/environment_config.h
    ${CMAKE_CURRENT_LIST_DIR}/environment_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installation_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/installation_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/provisioned_store_config.h
    ${CMAKE_CURRENT_LIST_DIR}/provisioned_store_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_config.h
    ${CMAKE_CURRENT_LIST_DIR}/app_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api_http_overrides.h
    ${CMAKE_CURRENT_LIST_DIR}/api_http_overrides.cpp
)

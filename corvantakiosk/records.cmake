# corvanta_records: the application's records, configuration, secure storage and the
# store-information manager. Pure code that the shell, the menu and printing build on.
set(CORVANTA_RECORDS_SOURCES)
set(CORVANTA_RECORDS_LIBS)   # extra libraries an area needs (QtKeychain for secure storage)
include(${CMAKE_CURRENT_SOURCE_DIR}/models/store_records.cmake) # store, branch, settings...
include(${CMAKE_CURRENT_SOURCE_DIR}/models/menu_records.cmake)  # product, category, cart line...
include(${CMAKE_CURRENT_SOURCE_DIR}/config/config.cmake)        # environment and backend configuration
include(${CMAKE_CURRENT_SOURCE_DIR}/storage/storage.cmake)      # secure storage, store information
add_library(corvanta_records STATIC ${CORVANTA_RECORDS_SOURCES})
target_include_directories(corvanta_records PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanta_records PUBLIC core_package kioskplatform Qt6::Core Qt6::Network
    Qt6::Qml QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json ${CORVANTA_RECORDS_LIBS})
# The QML module exposes some of these types (the store information) as foreign types.
qt6_extract_metatypes(corvanta_records)

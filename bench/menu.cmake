# The menu page of a 5,000-product outlet, the whole application in this process, offscreen,
# against the sample back-office on loopback with a picture per product: "Tap to Order" to the
# first frame of the menu, frame times while the product grid scrolls through the whole menu,
# and resident memory on the page before and after two passes.
if(benchmark_FOUND AND TARGET corvanta_shell AND TARGET tavonikiosk_host AND TARGET sample-backoffice
   AND TARGET app_assets)
    add_executable(menu_bench ${CMAKE_CURRENT_LIST_DIR}/menu_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dish_picture.cpp)
    target_link_libraries(menu_bench PRIVATE corvanta_shell tavonikiosk_host benchmark::benchmark
        Qt6::Test nlohmann_json::nlohmann_json)
    target_compile_definitions(menu_bench PRIVATE
        KIOSK_DATA_DIR="${KIOSK_DATA_DIR}"
        SAMPLE_BACKOFFICE_PROGRAM="$<TARGET_FILE:sample-backoffice>"
        SAMPLE_BACKOFFICE_DATA_DIR="${PROJECT_SOURCE_DIR}/tools/sample_backoffice/data"
        SAMPLE_INSTALLATION_FILE="${PROJECT_SOURCE_DIR}/tools/sample_backoffice/sample_installation.json")
    add_dependencies(menu_bench app_assets sample-backoffice)
endif()

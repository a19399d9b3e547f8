# The real kiosk against the sample back-office serving a 5,000-product menu, offscreen and on
# loopback: start-up to the first frame of the attract screen, and resident memory while the
# attract slideshow cycles for a minute.
if(benchmark_FOUND AND TARGET tavonikiosk AND TARGET app AND TARGET sample-backoffice)
    add_executable(attract_bench ${CMAKE_CURRENT_LIST_DIR}/attract_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_link_libraries(attract_bench PRIVATE benchmark::benchmark Qt6::Gui
        nlohmann_json::nlohmann_json)
    target_compile_definitions(attract_bench PRIVATE
        KIOSK_HOST_PROGRAM="$<TARGET_FILE:tavonikiosk>"
        KIOSK_DATA_DIR="${KIOSK_DATA_DIR}"
        SAMPLE_BACKOFFICE_PROGRAM="$<TARGET_FILE:sample-backoffice>"
        SAMPLE_BACKOFFICE_DATA_DIR="${PROJECT_SOURCE_DIR}/tools/sample_backoffice/data"
        SAMPLE_INSTALLATION_FILE="${PROJECT_SOURCE_DIR}/tools/sample_backoffice/sample_installation.json")
    add_dependencies(attract_bench tavonikiosk app app_assets sample-backoffice)
endif()

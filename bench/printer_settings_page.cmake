# The printer settings page with 50 saved printers, offscreen: choosing "Printer Settings" to the
# first frame with its cards.
if(benchmark_FOUND AND TARGET corvanta_shell AND TARGET kiosk_test_support)
    add_executable(printer_settings_page_bench ${CMAKE_CURRENT_LIST_DIR}/printer_settings_page_bench.cpp)
    target_link_libraries(printer_settings_page_bench PRIVATE corvanta_shell kiosk_test_support
        benchmark::benchmark Qt6::Test)
    target_include_directories(printer_settings_page_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

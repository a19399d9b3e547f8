# Cold start of the host program to the application's first frame, offscreen, and its
# resident memory there; with the application module when it is built, and with the test
# module of tests/host.
if(benchmark_FOUND AND TARGET tavonikiosk AND TARGET kiosk_test_app_module)
    add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
    target_link_libraries(startup_bench PRIVATE benchmark::benchmark)
    target_compile_definitions(startup_bench PRIVATE
        KIOSK_HOST_PROGRAM="$<TARGET_FILE:tavonikiosk>"
        KIOSK_TEST_APP_MODULE="$<TARGET_FILE:kiosk_test_app_module>"
        KIOSK_APP_MODULE="${KIOSK_DATA_DIR}/app.so")
    add_dependencies(startup_bench tavonikiosk kiosk_test_app_module)
endif()

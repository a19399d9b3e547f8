# Receipt bytes to a loopback TCP printer: jobs per second for the 80 mm sample receipt, with a
# connection opened and closed for each job, through the network transport and, as the
# printer-side baseline, through a bare socket.
if(benchmark_FOUND AND TARGET thermal_printing AND TARGET kiosk_test_support)
    add_executable(tcp_printing_bench ${CMAKE_CURRENT_LIST_DIR}/tcp_printing_bench.cpp)
    target_link_libraries(tcp_printing_bench PRIVATE thermal_printing kioskplugins
        kiosk_test_support benchmark::benchmark)
    target_compile_definitions(tcp_printing_bench PRIVATE
        SAMPLE_RECEIPT="${PROJECT_SOURCE_DIR}/tests/thermal_printing/data/escpos/builtin_receipt_80mm.bin")
endif()

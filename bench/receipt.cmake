# A whole receipt: parsing the built-in 80 mm receipt for a 30-line order with a logo and a QR
# code, and generating its ESC/POS bytes; reports receipts per second.
if(benchmark_FOUND AND TARGET thermal_printing)
    add_executable(receipt_bench ${CMAKE_CURRENT_LIST_DIR}/receipt_bench.cpp)
    target_link_libraries(receipt_bench PRIVATE thermal_printing benchmark::benchmark)
    # Runs its tasks through the tests' one waitFor.
    target_include_directories(receipt_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

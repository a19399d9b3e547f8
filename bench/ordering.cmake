# Ordering: the order body of a 100-line cart and the receipt and kitchen-ticket maps of its
# order record; the aim is under 2 ms for all of them together.
if(benchmark_FOUND AND TARGET corvanta_shell)
    add_executable(ordering_bench ${CMAKE_CURRENT_LIST_DIR}/ordering_bench.cpp)
    target_link_libraries(ordering_bench PRIVATE corvanta_shell benchmark::benchmark)
endif()

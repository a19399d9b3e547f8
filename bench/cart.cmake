# The cart's money and offers: totals, tax breakdown and payable total of a 100-line cart, and
# one cart-analysis reply of 50 offers applied to it.
if(benchmark_FOUND AND TARGET corvanta_shell)
    add_executable(cart_bench ${CMAKE_CURRENT_LIST_DIR}/cart_bench.cpp)
    target_link_libraries(cart_bench PRIVATE corvanta_shell benchmark::benchmark)
    target_include_directories(cart_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# The cart page with a 100-line cart, offscreen: opening "/cart" to its first frame, and the
# frame after one quantity change.
if(benchmark_FOUND AND TARGET corvanta_shell AND TARGET kiosk_test_support)
    add_executable(cart_page_bench ${CMAKE_CURRENT_LIST_DIR}/cart_page_bench.cpp)
    target_link_libraries(cart_page_bench PRIVATE corvanta_shell kiosk_test_support
        benchmark::benchmark Qt6::Test)
    target_include_directories(cart_page_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

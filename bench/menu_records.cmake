# The menu records at the size of a large outlet (5,000 products): parsing the menu reply, and
# converting the products to the local store's rows and back.
if(benchmark_FOUND AND TARGET corvanta_records)
    add_executable(menu_records_bench ${CMAKE_CURRENT_LIST_DIR}/menu_records_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_link_libraries(menu_records_bench PRIVATE corvanta_records benchmark::benchmark)
endif()

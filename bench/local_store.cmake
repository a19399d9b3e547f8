# The local store at the size of large outlets: saving and reading 5,000 and 20,000 products
# with their variation and add-on rows, and a whole offline menu load, on real box files.
if(benchmark_FOUND AND TARGET core_package AND TARGET corvanta_records)
    find_package(SQLite3 REQUIRED)
    add_executable(local_store_bench ${CMAKE_CURRENT_LIST_DIR}/local_store_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_include_directories(local_store_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(local_store_bench PRIVATE core_package corvanta_records boxstore
        SQLite::SQLite3 benchmark::benchmark)
endif()

# Reading JSON text: the generated 5,000-product menu reply through simdjson alone, through the
# kiosk's reading into the JSON value and through the JSON library's reader; local date-times.
if(benchmark_FOUND AND TARGET core_package)
    add_executable(json_text_bench ${CMAKE_CURRENT_LIST_DIR}/json_text_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_link_libraries(json_text_bench PRIVATE core_package benchmark::benchmark)
endif()

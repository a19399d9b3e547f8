# The menu view model over generated menus: a search letter and a filter toggle over 20,000
# products, a menu-window switch with 5,000, and the offline load of 20,000 from the local store
# to the grid's model.
if(benchmark_FOUND AND TARGET corvanta_shell)
    add_executable(catalogue_bench ${CMAKE_CURRENT_LIST_DIR}/catalogue_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_include_directories(catalogue_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(catalogue_bench PRIVATE corvanta_shell benchmark::benchmark)
endif()

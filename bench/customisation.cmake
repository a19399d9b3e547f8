# The customisation sheet of a heavily customisable product, offscreen: opening it to its first
# frame with a 5,000-product menu offering half-and-half candidates, and one choice to the new
# total on screen.
if(benchmark_FOUND AND TARGET corvanta_shell)
    add_executable(customisation_bench ${CMAKE_CURRENT_LIST_DIR}/customisation_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp)
    target_link_libraries(customisation_bench PRIVATE corvanta_shell benchmark::benchmark)
endif()

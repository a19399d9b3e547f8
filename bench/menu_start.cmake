# The real kiosk program with a generated menu, driven from outside on a private virtual display
# against the sample back-office, an MQTT broker and the printer emulator on loopback: start and
# restart to the attract screen, the back-office requests per start and per menu visit, the
# take-away tap to the menu's first frame and resident memory over menu visits, each beside a
# bare Qt Quick window started the same way (the host with the tests' small module).
# build/bin/menu_start_bench runs it (KIOSK_BENCH_SMOKE=1: once, with a small menu).
if(TARGET tavonikiosk AND TARGET app AND TARGET app_assets AND TARGET sample-backoffice
   AND TARGET printer-emulator AND TARGET kiosk_test_app_module)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # The interpreter itself rather than a launcher in front of it, so that a signal to the
    # bench's process reaches the bench (which then ends what it started).
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
        OUTPUT_VARIABLE menu_start_python OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT menu_start_python)
        set(menu_start_python ${Python3_EXECUTABLE})
    endif()
    add_executable(menu_start_outlet ${CMAKE_CURRENT_LIST_DIR}/menu_start_outlet.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_menu.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dish_picture.cpp)
    target_link_libraries(menu_start_outlet PRIVATE Qt6::Gui nlohmann_json::nlohmann_json)
    file(GENERATE OUTPUT $<TARGET_FILE_DIR:tavonikiosk>/menu_start_bench
        CONTENT "#!/bin/sh\n# Made by bench/menu_start.cmake: runs bench/menu_start_bench.py on this build.\nexec '${menu_start_python}' '${CMAKE_CURRENT_LIST_DIR}/menu_start_bench.py' --bin '$<TARGET_FILE_DIR:tavonikiosk>' --source '${PROJECT_SOURCE_DIR}' --test-module '$<TARGET_FILE:kiosk_test_app_module>' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    # Builds what the bench runs: cmake --build build --target menu_start_bench.
    add_custom_target(menu_start_bench DEPENDS menu_start_outlet tavonikiosk app app_assets
        sample-backoffice printer-emulator kiosk_test_app_module)
endif()

# The start-up screen against the fake back-office on loopback.
kiosk_add_test(tst_splash_screen SOURCES tst_splash_screen.cpp menu_services_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_support_screens SOURCES tst_support_screens.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_about_screen SOURCES tst_about_screen.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support)
target_compile_definitions(tst_about_screen PRIVATE KIOSK_APP_VERSION="${PROJECT_VERSION}")
kiosk_add_test(tst_demo_selector SOURCES tst_demo_selector.cpp menu_services_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)
kiosk_add_test(tst_whole_app SOURCES tst_whole_app.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support kioskplugins TIMEOUT 120)
# The real program's starts, seen from a recording back-office on loopback.
kiosk_add_test(tst_startup_requests SOURCES tst_startup_requests.cpp
    LIBS kiosk_test_support TIMEOUT 120)
if(TARGET tavonikiosk)
    add_dependencies(tst_startup_requests tavonikiosk app)
endif()

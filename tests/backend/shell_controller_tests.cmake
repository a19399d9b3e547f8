kiosk_add_test(tst_shell_controllers SOURCES tst_shell_controllers.cpp
    LIBS corvanta_shell kiosk_test_support)

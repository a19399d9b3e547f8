kiosk_add_test(tst_updater SOURCES tst_updater.cpp test_folders.h LIBS corvanta_shell kiosk_test_support)

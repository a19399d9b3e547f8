# The branch details screen: the route's argument, the kiosk's position, the map through a
# recording controller, directions from the fake back-office's server; the screen offscreen.
kiosk_add_test(tst_branch_details SOURCES tst_branch_details.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/screen_fixture.h test_folders.h
    LIBS corvanta_shell kiosk_test_support)

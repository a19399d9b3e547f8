# The design system: theme tokens, the icon set and the shared components on the rebuilt screens.
kiosk_add_test(tst_design_system SOURCES tst_design_system.cpp test_folders.h menu_services_fixture.h
    LIBS corvanta_shell kiosk_test_support)
# The configuration sheets of a product: customisation, combo picker, weighed panel, stock
# refusal dialog.
kiosk_add_test(tst_customisation_sheets SOURCES tst_customisation_sheets.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support)

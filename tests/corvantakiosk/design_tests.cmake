# The design system: theme tokens, the icon set and the shared components on the rebuilt screens.
kiosk_add_test(tst_design_system SOURCES tst_design_system.cpp test_folders.h
    LIBS corvanta_shell kiosk_test_support)
# The configuration sheets of a product: customisation, combo picker, weighed panel, stock
# refusal dialog.
foreach(name tst_customisation_sheet tst_combo_sheet tst_weight_panel tst_stock_dialog)
    kiosk_add_test(${name} SOURCES ${name}.cpp sheet_fixture.h test_folders.h
        LIBS corvanta_shell kiosk_test_support)
endforeach()

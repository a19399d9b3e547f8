# The configuration sheets of a product before it goes into the cart: the customisation sheet,
# the combo picker, the weighed-product panel, and the stock refusal dialog they open.
list(APPEND CORVANTA_SHELL_FILES
    views/customise/sheet_values.h views/customise/sheet_values.cpp
    views/customise/sheet_row_model.h views/customise/sheet_row_model.cpp
    views/customise/sheet_cart.h views/customise/sheet_cart.cpp
    views/customise/customization_sheet_state.h views/customise/customization_sheet_state.cpp
    views/customise/combo_sheet_state.h views/customise/combo_sheet_state.cpp
    views/customise/weight_panel_state.h views/customise/weight_panel_state.cpp
    views/customise/inventory_error_view.h views/customise/inventory_error_view.cpp
    views/customise/customisation_flow.h views/customise/customisation_flow.cpp
    views/menu/CustomizationSheet.qml
    views/menu/SheetOptionRow.qml
    views/menu/SheetScrollHint.qml
    views/menu/ComboGroupSelectionSheet.qml
    views/menu/WeightProductPanel.qml
    views/cart/InventoryErrorDialog.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/customise)

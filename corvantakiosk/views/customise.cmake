# The configuration sheets of a product before it goes into the cart: the customisation sheet,
# the combo picker, the weighed-product panel, and the stock refusal dialog they open.
list(APPEND CORVANTA_SHELL_FILES
    views/menu/sheet_values.h views/menu/sheet_values.cpp
    views/menu/sheet_pricing.h views/menu/sheet_pricing.cpp
    views/menu/sheet_row_model.h views/menu/sheet_row_model.cpp
    views/menu/sheet_cart.h views/menu/sheet_cart.cpp
    views/menu/customization_sheet_state.h views/menu/customization_sheet_state.cpp
    views/menu/combo_sheet_state.h views/menu/combo_sheet_state.cpp
    views/menu/weight_panel_state.h views/menu/weight_panel_state.cpp
    views/menu/inventory_error_view.h views/menu/inventory_error_view.cpp
    views/menu/customisation_flow.h views/menu/customisation_flow.cpp
    views/menu/CustomizationSheet.qml
    views/menu/SheetOptionRow.qml
    views/menu/SheetScrollHint.qml
    views/menu/ComboGroupSelectionSheet.qml
    views/menu/WeightProductPanel.qml
    views/cart/InventoryErrorDialog.qml
)

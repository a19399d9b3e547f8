# The menu page and its parts: header, category list, strip and dialog, product grid,
# sub-category panel, filters, product card and its add flow, details sheet, repeat dialog,
# spice indicator, cart bar, clear-cart confirmation, category visuals.
list(APPEND CORVANTA_SHELL_FILES
    views/menu/category_visual.h views/menu/category_visual.cpp
    views/menu/menu_visuals.h views/menu/menu_visuals.cpp
    views/menu/product_card_logic.h views/menu/product_card_logic.cpp
    views/menu/product_card_controller.h views/menu/product_card_controller.cpp
    views/menu/cart_bar_controller.h views/menu/cart_bar_controller.cpp
    views/menu/filter_chips.h views/menu/filter_chips.cpp
    views/menu/menu_page_controller.h views/menu/menu_page_controller.cpp
    views/menu/menu_grid_model.h views/menu/menu_grid_model.cpp
    views/menu/menu_card_actions.h views/menu/menu_card_actions.cpp
    views/menu/MenuScreen.qml
    views/menu/MenuHeader.qml
    views/menu/ProductFilters.qml
    views/menu/ProductFiltersSheet.qml
    views/menu/SheetChip.qml
    views/menu/CategoriesScreen.qml
    views/menu/CategoriesHorizontalStrip.qml
    views/menu/CategoryCard.qml
    views/menu/CategoryPicture.qml
    views/menu/AllCategoriesDialog.qml
    views/menu/ProductsArea.qml
    views/menu/ProductsScreen.qml
    views/menu/SubCategoryPanel.qml
    views/menu/ProductCard.qml
    views/menu/ProductDetailsSheet.qml
    views/menu/CustomizationRepeatDialog.qml
    views/menu/SpiceLevelIndicator.qml
    views/menu/CategoryVisualTile.qml
    views/menu/CartBottomBar.qml
    views/menu/ClearCartConfirmationScreen.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/menu)

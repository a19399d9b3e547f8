# The menu page's parts: product card and its add flow, details sheet, repeat dialog, spice
# indicator, cart bar, clear-cart confirmation, category visuals.
list(APPEND CORVANTA_SHELL_FILES
    views/menu/category_visual.h views/menu/category_visual.cpp
    views/menu/menu_visuals.h views/menu/menu_visuals.cpp
    views/menu/product_card_logic.h views/menu/product_card_logic.cpp
    views/menu/product_card_controller.h views/menu/product_card_controller.cpp
    views/menu/cart_bar_controller.h views/menu/cart_bar_controller.cpp
    views/menu/ProductCard.qml
    views/menu/ProductDetailsSheet.qml
    views/menu/CustomizationRepeatDialog.qml
    views/menu/SpiceLevelIndicator.qml
    views/menu/CategoryVisualTile.qml
    views/menu/CartBottomBar.qml
    views/menu/ClearCartConfirmationScreen.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/menu)

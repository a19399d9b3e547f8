# The cart page and its parts: the editable line and its summary, the weight and instruction
# dialogs, the checkout line and the contact block, and the rules they show.
list(APPEND CORVANTA_SHELL_FILES
    utils/money_text.h utils/money_text.cpp
    views/cart/keyed_list_model.h
    views/cart/row_model.h
    views/cart/cart_line_rules.h views/cart/cart_line_rules.cpp
    views/cart/cart_pricing.h views/cart/cart_pricing.cpp
    views/cart/weight_edit_state.h views/cart/weight_edit_state.cpp
    views/cart/cart_page_controller.h views/cart/cart_page_controller.cpp
    views/cart/CartScreen.qml
    views/cart/CartItemWidget.qml
    views/cart/CartLineSummary.qml
    views/cart/CartLineThumb.qml
    views/cart/CartPricingSection.qml
    views/cart/WeightEditDialog.qml
    views/cart/CartInstructionDialog.qml
    views/cart/CartItemsViewScreen.qml
    views/cart/ContactInformationWidget.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/cart)

# The service selection screen, the seat picker, and checkout with its payment panel.
list(APPEND CORVANTA_SHELL_FILES
    views/order/service_selection_flow.h views/order/service_selection_flow.cpp
    views/order/seat_picker_sheet.h views/order/seat_picker_sheet.cpp
    views/order/app_payment_screens.h views/order/app_payment_screens.cpp
    views/order/checkout_page.h views/order/checkout_page.cpp
    views/order/PaymentOptionsWidget.qml
    views/order/print_confirmation_state.h views/order/print_confirmation_state.cpp
    views/order/print_confirmation_preview.h views/order/print_confirmation_preview.cpp
    views/order/PrintConfirmationScreen.qml
    views/order/order_success_state.h views/order/order_success_state.cpp
    views/order/qr_payment_modal.h views/order/qr_payment_modal.cpp
    views/order/QrPaymentDialog.qml
    views/order/QrCancelConfirmation.qml
    views/order/ServiceSelectionScreen.qml
    views/order/SeatPickerSheet.qml
    common/SeatGridPicker.qml
    common/EntranceItem.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/order)

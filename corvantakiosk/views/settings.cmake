# The staff settings: the shell with its sidebar, and its pages.
list(APPEND CORVANTA_SHELL_FILES
    views/settings/settings_screen_controller.h views/settings/settings_screen_controller.cpp
    views/settings/SettingsScreen.qml
    views/settings/BannerSettings.qml
    views/settings/banner_settings_page.h views/settings/banner_settings_page.cpp
    views/settings/BannerDeleteDialog.qml
    views/settings/CategoryLayoutSettings.qml
    views/settings/category_order_editor.h views/settings/category_order_editor.cpp
    views/settings/CategoryOrderBody.qml
    views/settings/CategoryOrderList.qml
    views/settings/CategoryPreviews.qml
    views/settings/DataSyncScreen.qml
    views/settings/data_sync_controller.h views/settings/data_sync_controller.cpp
    views/settings/PrinterSettingsScreen.qml
    views/settings/PrinterCard.qml
    views/settings/AddPrinterDrawer.qml
    views/settings/printer_settings_rules.h views/settings/printer_settings_rules.cpp
    views/settings/printer_settings_controller.h views/settings/printer_settings_controller.cpp
    views/settings/add_printer_drawer_controller.h views/settings/add_printer_drawer_controller.cpp
    views/settings/PaymentSettingsScreen.qml
    views/settings/payment_integrations.h views/settings/payment_integrations.cpp
    views/settings/BranchInformationScreen.qml
    views/settings/DeviceInformationScreen.qml
    views/settings/InfoSection.qml
    views/settings/info_pages.h views/settings/info_pages.cpp
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/settings)

# The staff settings: the shell with its sidebar, and its pages.
list(APPEND CORVANTA_SHELL_FILES
    views/settings/settings_screen_controller.h views/settings/settings_screen_controller.cpp
    views/settings/SettingsScreen.qml
    views/settings/BannerSettings.qml
    views/settings/CategoryLayoutSettings.qml
    views/settings/category_order_editor.h views/settings/category_order_editor.cpp
    views/settings/CategoryOrderBody.qml
    views/settings/CategoryOrderList.qml
    views/settings/CategoryPreviews.qml
    views/settings/DataSyncScreen.qml
    views/settings/PrinterSettingsScreen.qml
    views/settings/PaymentSettingsScreen.qml
    views/settings/BranchInformationScreen.qml
    views/settings/DeviceInformationScreen.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/settings)

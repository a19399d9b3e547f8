# The application's controllers: the feature controllers that QML reaches as singletons and the
# small controllers of the application shell.
list(APPEND CORVANTA_SHELL_FILES
    view_models/cart_controller.h view_models/cart_controller.cpp
    view_models/contact_controller.h view_models/contact_controller.cpp
    view_models/offers_controller.h view_models/offers_controller.cpp
    view_models/payment_controller.h view_models/payment_controller.cpp
    view_models/pin_entry_controller.h view_models/pin_entry_controller.cpp
    view_models/service_choice.h
    view_models/service_selection_controller.h view_models/service_selection_controller.cpp
    view_models/settings_controller.h view_models/settings_controller.cpp
    view_models/auth_controller.h view_models/auth_controller.cpp
    view_models/barcode_controller.h view_models/barcode_controller.cpp
    view_models/device_controller.h view_models/device_controller.cpp
    view_models/home_controller.h view_models/home_controller.cpp
    view_models/navigation_controller.h view_models/navigation_controller.cpp
)
# The catalogue behind the menu page: the menu view model with its filter and search rules, its
# menu-window rules, its list models and locator, the catalogue kept in memory, the category layout and order, the activity
# tracker and switch gate, and the special groups.
list(APPEND CORVANTA_SHELL_FILES
    view_models/menu_view_model.h view_models/menu_view_model.cpp
    view_models/menu_catalogue.h view_models/menu_catalogue.cpp
    view_models/menu_filters.h view_models/menu_filters.cpp
    view_models/menu_windows.h view_models/menu_windows.cpp
    view_models/menu_locator.h view_models/menu_locator.cpp
    view_models/list_load_state.h view_models/list_load_state.cpp
    view_models/menu_list_models.h view_models/menu_list_models.cpp
    view_models/category_display_controller.h view_models/category_display_controller.cpp
    view_models/user_activity_tracker.h view_models/user_activity_tracker.cpp
    services/special_groups_service.h services/special_groups_service.cpp
)
# The staff information pages' controllers: branch and device information from the store record.
list(APPEND CORVANTA_SHELL_FILES
    view_models/info_rows.h
    view_models/branch_info_controller.h view_models/branch_info_controller.cpp
    view_models/device_info_controller.h view_models/device_info_controller.cpp
)

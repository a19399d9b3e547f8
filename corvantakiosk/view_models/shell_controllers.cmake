# The small controllers of the application shell.
list(APPEND CORVANTA_SHELL_SOURCES
    view_models/auth_controller.h view_models/auth_controller.cpp
    view_models/barcode_controller.h view_models/barcode_controller.cpp
    view_models/device_controller.h view_models/device_controller.cpp
    view_models/home_controller.h view_models/home_controller.cpp
    view_models/navigation_controller.h view_models/navigation_controller.cpp
)

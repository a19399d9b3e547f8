# The start-up screen and the small screens around it.
list(APPEND CORVANTA_SHELL_SOURCES
    views/splash/splash_controller.h views/splash/splash_controller.cpp
    views/splash/splash_row_conversion.h views/splash/splash_row_conversion.cpp
)
# The module's type registration includes the QML-exposed headers by their file names.
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/views/splash)
list(APPEND CORVANTA_SHELL_SOURCES
    views/support/support_contacts.h views/support/support_contacts.cpp
)
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/views/support)
list(APPEND CORVANTA_SHELL_SOURCES
    common/about_application_controller.h common/about_application_controller.cpp
)
list(APPEND CORVANTA_QML_FILES common/DashedDivider.qml)
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/common)

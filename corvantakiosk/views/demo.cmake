# The demo build's outlet selector.
list(APPEND CORVANTA_SHELL_SOURCES
    views/demo/demo_outlet.h views/demo/demo_outlet.cpp
    views/demo/demo_selector_controller.h views/demo/demo_selector_controller.cpp)
list(APPEND CORVANTA_QML_FILES views/demo/DemoSelectorScreen.qml)
# The generated QML type registration includes the controller's header by its file name.
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/views/demo)

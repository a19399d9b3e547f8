# The demo build's outlet selector.
list(APPEND CORVANTA_SHELL_FILES
    views/demo/demo_outlet.h views/demo/demo_outlet.cpp
    views/demo/demo_selector_controller.h views/demo/demo_selector_controller.cpp
    views/demo/DemoSelectorScreen.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/demo)

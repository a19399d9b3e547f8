# The attract screen: its QML helper type and the staff PIN dialog.
list(APPEND CORVANTA_SHELL_SOURCES
    views/home/home_screen_support.h views/home/home_screen_support.cpp)
list(APPEND CORVANTA_QML_FILES
    common/PinEntryDialog.qml
    views/home/EnhancedImageSlideshow.qml
    views/home/EnhancedVideoPlayer.qml
    views/home/UnsupportedImageIcon.qml)
# The generated QML type registration includes the helper's header by its file name.
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/views/home)

# The attract screen with its slideshow and video, and the staff PIN dialog.
list(APPEND CORVANTA_SHELL_FILES
    views/home/home_screen_support.h views/home/home_screen_support.cpp
    views/home/attract_controller.h views/home/attract_controller.cpp
    views/home/slideshow_model.h views/home/slideshow_model.cpp
    views/home/slide_image_provider.h views/home/slide_image_provider.cpp
    views/home/HomeScreen.qml
    views/home/EnhancedImageSlideshow.qml
    views/home/EnhancedVideoPlayer.qml
    views/home/UnsupportedImageIcon.qml
    common/PinEntryDialog.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/home)

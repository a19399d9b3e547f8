# The application module's assets, installed beside it as data/app_assets: the environment
# files of the build flavours and the fonts, copied from the Debian font packages.
set(KIOSK_APP_ASSETS_DIR ${KIOSK_DATA_DIR}/app_assets)
set(_kiosk_asset_outputs)

foreach(env .env.prod .env.qa .env.dev .env.demo)
    set(_out ${KIOSK_APP_ASSETS_DIR}/${env})
    add_custom_command(OUTPUT ${_out}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/env/${env} ${_out}
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/env/${env}
        COMMENT "Installing ${env}" VERBATIM)
    list(APPEND _kiosk_asset_outputs ${_out})
endforeach()

set(KIOSK_FONT_FILES
    /usr/share/fonts/truetype/quicksand/Quicksand-Light.ttf
    /usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
    /usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf
    /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf
    /usr/share/fonts/truetype/inter-vf/Inter.var.ttf
    /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
foreach(font ${KIOSK_FONT_FILES})
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "Font ${font} is missing: run scripts/setup (fonts-quicksand, fonts-inter-variable, fonts-material-design-icons-iconfont)")
    endif()
    get_filename_component(_name ${font} NAME)
    set(_out ${KIOSK_APP_ASSETS_DIR}/fonts/${_name})
    add_custom_command(OUTPUT ${_out}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${_out}
        DEPENDS ${font}
        COMMENT "Installing font ${_name}" VERBATIM)
    list(APPEND _kiosk_asset_outputs ${_out})
endforeach()

# Every other file under assets/ (images, animation, the installation settings) keeps its
# place below app_assets.
file(GLOB_RECURSE _kiosk_asset_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/*)
foreach(rel ${_kiosk_asset_files})
    if(rel STREQUAL "assets.cmake" OR rel MATCHES "^env/")
        continue()
    endif()
    set(_out ${KIOSK_APP_ASSETS_DIR}/${rel})
    add_custom_command(OUTPUT ${_out}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/${rel} ${_out}
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${rel} VERBATIM)
    list(APPEND _kiosk_asset_outputs ${_out})
endforeach()

add_custom_target(app_assets ALL DEPENDS ${_kiosk_asset_outputs})

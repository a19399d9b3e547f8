# The design system: the theme's icon set and the shared components every screen builds on.
# The icon names come from the icon font package's table, turned into C++ at configure time.
set(_icon_table /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss)
if(NOT EXISTS ${_icon_table})
    message(FATAL_ERROR "${_icon_table} is missing: run scripts/setup (fonts-material-design-icons-iconfont)")
endif()
set(_icon_inc ${CMAKE_CURRENT_BINARY_DIR}/generated/material_icon_codepoints.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_icon_table})
file(STRINGS ${_icon_table} _icon_lines REGEX "^[ \t]*\"[a-z0-9_]+\": [0-9a-f]+,?$")
set(_icon_body "")
foreach(line ${_icon_lines})
    string(REGEX REPLACE "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-f]+),?$" "{\"\\1\", 0x\\2}," _entry "${line}")
    string(APPEND _icon_body "${_entry}\n")
endforeach()
file(CONFIGURE OUTPUT ${_icon_inc} CONTENT "${_icon_body}")

list(APPEND CORVANTA_SHELL_FILES
    core/theme/icon_set.h core/theme/icon_set.cpp
    components/AppText.qml
    components/Icon.qml
    components/IconButton.qml
    components/AppButton.qml
    components/ScreenHeader.qml
    components/Card.qml
    components/PrimaryButton.qml
    components/SecondaryButton.qml
    components/ListRow.qml
    components/Badge.qml
    components/DialogFrame.qml
    components/BottomSheetFrame.qml
    components/NumericKeypad.qml
    components/InfoNote.qml
    components/SheetHeader.qml
    components/SelectableTile.qml
    components/CustomRadioOption.qml
    components/StatusView.qml
    components/Emblem.qml
    components/ProductPicture.qml
    components/PressWave.qml)
set_source_files_properties(core/theme/icon_set.cpp PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The automatic updater: the update feed, verification of downloads, unpacking of update
# packages and the installer layer (Windows starts installers; elsewhere a recording stand-in).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

list(APPEND CORVANTA_SHELL_FILES
    common/updater/appcast.h common/updater/appcast.cpp
    common/updater/auto_update_service.h common/updater/auto_update_service.cpp
    common/updater/installer_archive.h common/updater/installer_archive.cpp
    common/updater/installer_launcher.h
    common/updater/recording_installer_launcher.h common/updater/recording_installer_launcher.cpp
    common/updater/update_signature.h common/updater/update_signature.cpp
    common/updater/version_comparison.h common/updater/version_comparison.cpp
    common/UpdateDialog.qml
)
if(WIN32)
    list(APPEND CORVANTA_SHELL_FILES common/updater/windows_installer_launcher.cpp)
    list(APPEND CORVANTA_SHELL_LIBS shell32)
endif()
list(APPEND CORVANTA_SHELL_LIBS PkgConfig::SODIUM PkgConfig::LIBZIP)

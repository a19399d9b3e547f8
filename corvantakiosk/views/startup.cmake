# The start-up screen and the small screens around it: support, internet status, language
# and about.
list(APPEND CORVANTA_SHELL_FILES
    views/splash/splash_controller.h views/splash/splash_controller.cpp
    views/splash/SplashScreen.qml
    views/support/support_contacts.h views/support/support_contacts.cpp
    views/support/SupportScreen.qml
    views/support/AutoSms.qml
    views/internet/InternetStatusScreen.qml
    views/language/LanguageScreen.qml
    views/about/about_application_controller.h views/about/about_application_controller.cpp
    views/about/AboutApplicationScreen.qml
    common/DashedDivider.qml
)
list(APPEND CORVANTA_QML_HEADER_DIRS views/splash views/support views/about)

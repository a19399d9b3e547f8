import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiosk.Platform
import Corvanta

// The root of the user interface: the theme in force, the page stack of the named routes,
// dialogs and notices. It fills the engine's view.
Rectangle {
    id: root
    objectName: "myApp"
    anchors.fill: parent

    property string title: ""
    // Moves on whenever the printer provider announces a change; what reads it rebuilds.
    property int printerRevision: 0
    readonly property alias pageHost: pageHost

    color: AppTheme.background
    Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.secondary
    Material.foreground: AppTheme.onBackground
    Material.background: AppTheme.background

    // Shows the navigator's stack, which the C++ root opens on the start-up screen.
    PageHost {
        id: pageHost
        anchors.fill: parent
    }

    DialogHost {
        anchors.fill: parent
    }

    NoticeHost {
        anchors.fill: parent
    }
}

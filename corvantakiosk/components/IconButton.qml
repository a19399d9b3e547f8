import QtQuick
import QtQuick.Controls
import Corvanta

// A round button that shows one icon; as large as the touch target.
AbstractButton {
    id: button

    property string iconName: ""
    property color iconColor: AppTheme.onBackground

    implicitWidth: AppTheme.touchTarget
    implicitHeight: AppTheme.touchTarget
    Accessible.name: iconName

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: AppTheme.iconMd
            color: button.iconColor
        }
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? AppTheme.pressedOverlay : "transparent"
    }
}

import QtQuick
import QtQuick.Controls
import Corvanta

// A round button that shows one icon; as large as the touch target. It may sit on a round
// ground of its own (`fill`, `frame`); either way a finger on it shades it.
AbstractButton {
    id: button

    property string iconName: ""
    property color iconColor: AppTheme.onBackground
    property color fill: "transparent"
    property color frame: "transparent"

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
        radius: Math.min(width, height) / 2
        color: button.fill
        border.width: button.frame.a > 0 ? AppTheme.hairline : 0
        border.color: button.frame

        Rectangle {
            objectName: "pressedShade"
            anchors.fill: parent
            radius: parent.radius
            visible: button.down
            color: AppTheme.pressedOverlay
        }
    }
}

import QtQuick
import Corvanta

// A small pill that labels something: an optional icon and a short text in capitals' weight.
Rectangle {
    id: badge

    property string text: ""
    property string iconName: ""
    property color foreground: AppTheme.onPrimaryContainer
    property alias textItem: label

    implicitWidth: content.implicitWidth + 2 * AppTheme.spaceMd
    implicitHeight: Math.max(AppTheme.touchTargetMin * 0.75, content.implicitHeight + AppTheme.spaceSm)
    radius: height / 2
    color: AppTheme.primaryContainer

    Row {
        id: content
        anchors.centerIn: parent
        spacing: AppTheme.spaceXs

        Icon {
            visible: badge.iconName.length > 0
            name: badge.iconName
            size: AppTheme.iconSm * 0.8
            color: badge.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            id: label
            text: badge.text
            textStyle: "caption"
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            color: badge.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

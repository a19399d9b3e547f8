import QtQuick
import Corvanta

// The heading of a section of the offers panel: the icon in a small square tinted with the
// colour, and the title in bold in the same colour.
Row {
    id: root

    property string title: ""
    property string iconName: ""
    property color colour: AppTheme.onSurface

    spacing: AppTheme.spaceSm

    Rectangle {
        width: 32
        height: 32
        radius: AppTheme.radiusSm
        color: Qt.rgba(root.colour.r, root.colour.g, root.colour.b, 0.12)
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            anchors.centerIn: parent
            name: root.iconName
            size: AppTheme.iconSm
            color: root.colour
        }
    }
    AppText {
        text: root.title
        textStyle: "bodyStrong"
        color: root.colour
        anchors.verticalCenter: parent.verticalCenter
    }
}

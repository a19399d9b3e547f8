import QtQuick
import Corvanta

// The heading of a section of the offers panel: the icon in a small square tinted with the
// colour, and the title in bold in the same colour (a text shade that reads on the card).
Row {
    id: root

    property string title: ""
    property string iconName: ""
    property color colour: AppTheme.onSurface

    spacing: AppTheme.spaceSm

    Emblem {
        iconName: root.iconName
        colour: root.colour
        anchors.verticalCenter: parent.verticalCenter
    }
    AppText {
        text: root.title
        textStyle: "bodyStrong"
        color: root.colour
        anchors.verticalCenter: parent.verticalCenter
    }
}

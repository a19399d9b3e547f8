import QtQuick
import Corvanta

// A sign in a small rounded square: on a light tint of its colour (the default), or filled
// with it (`filled`, a gradient to `endColour` when that differs) with the sign in
// `iconColour`. Sizes from the theme: `emblemSm` beside a heading or a row, `emblemMd` beside
// a title.
Item {
    id: root

    property string iconName: ""
    property color colour: AppTheme.accentText
    property bool filled: false
    property color endColour: colour
    property color iconColour: filled ? AppTheme.onAccentFill : colour
    property int size: AppTheme.emblemSm
    property int iconSize: size === AppTheme.emblemSm ? AppTheme.iconSm : AppTheme.iconMd
    property bool round: false

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.round ? height / 2 : AppTheme.radiusSm
        color: root.colour
        opacity: root.filled ? 1 : AppTheme.tintOpacity
        gradient: root.filled && !Qt.colorEqual(root.endColour, root.colour) ? fill : null
        Gradient {
            id: fill
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.colour }
            GradientStop { position: 1; color: root.endColour }
        }
    }
    Icon {
        anchors.centerIn: parent
        name: root.iconName
        size: root.iconSize
        color: root.iconColour
    }
}

import QtQuick
import QtQuick.Controls
import Corvanta

// A product's spice level, 1 to 5, as a row of chilli peppers in a light red pill. Level 0
// (or below) shows nothing and takes no space; above 5 counts as 5.
Rectangle {
    id: root
    objectName: "spiceLevelIndicator"

    property int level: 0
    property real size: 16

    readonly property var spice: MenuVisuals.spiceLevel(level)
    readonly property int shownLevel: spice.shown
    readonly property string label: spice.label
    readonly property string hoverText: spice.hoverText

    visible: shownLevel > 0
    implicitWidth: visible ? peppers.implicitWidth + 0.8 * size : 0
    implicitHeight: visible ? peppers.implicitHeight + 0.3 * size : 0
    width: implicitWidth
    height: implicitHeight
    radius: size
    color: AppTheme.spiceFill
    border.width: 1
    border.color: AppTheme.spiceBorder

    Accessible.role: Accessible.StaticText
    Accessible.name: spice.accessibleName

    Text {
        id: peppers
        objectName: "spicePeppers"
        anchors.centerIn: parent
        text: "\u{1F336}\uFE0F".repeat(root.shownLevel)
        font.family: AppTheme.emojiFont
        font.pixelSize: root.size
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.1
        Accessible.ignored: true
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: hoverText
}

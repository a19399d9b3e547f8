import QtQuick
import QtQuick.Controls
import Corvanta

// One choice of the filter sheet: a pill filled with its colour when selected, white with a
// grey border otherwise.
AbstractButton {
    id: chip

    property color chipColor: AppTheme.menuAccent
    property bool selected: false

    leftPadding: AppTheme.spaceMd
    rightPadding: AppTheme.spaceMd
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: AppTheme.touchTargetMin
    Accessible.name: text

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? chip.chipColor : (chip.down ? AppTheme.menuPlaceholder : AppTheme.card)
        border.width: 1
        border.color: chip.selected ? chip.chipColor : AppTheme.outline
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: AppText {
        text: chip.text
        textStyle: "label"
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: chip.selected ? AppTheme.onPrimary : AppTheme.darkGreyText
    }
}

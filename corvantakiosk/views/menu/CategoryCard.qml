import QtQuick
import QtQuick.Controls
import Corvanta

// One category in the strip and in the all-categories dialog: a picture (for "All Items", a
// special group, or a category with a picture) over its name on one line.
AbstractButton {
    id: card

    // Filled from the category model's roles of the same names when the card is a delegate.
    required property string entryId
    required property string name
    required property string thumb
    property bool specialGroup: false
    property bool selected: false
    property real imageSize: 64
    property real fontSize: 18
    property real cornerRadius: 14
    readonly property bool hasPicture: entryId === MenuVisuals.allItemsId || specialGroup || thumb.length > 0

    objectName: "categoryCard_" + entryId
    padding: AppTheme.spaceSm
    topPadding: Math.max(AppTheme.spaceSm, (height - implicitContentHeight) / 2)
    implicitWidth: Math.max(40 + imageSize, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + 2 * AppTheme.spaceSm
    Accessible.name: name

    background: Rectangle {
        radius: card.cornerRadius
        color: card.down ? AppTheme.menuAccentBorder : (card.selected ? AppTheme.menuAccentTint : AppTheme.card)
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? AppTheme.menuAccent : AppTheme.divider
        Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
    }
    contentItem: Column {
        spacing: AppTheme.spaceXs

        Rectangle {
            visible: card.hasPicture
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.imageSize
            height: card.imageSize
            radius: 0.8 * card.cornerRadius
            color: AppTheme.card
            clip: true
            CategoryPicture {
                anchors.centerIn: parent
                entryId: card.entryId
                name: card.name
                thumb: card.thumb
                specialGroup: card.specialGroup
                selected: card.selected
                side: card.imageSize
                radius: 0.8 * card.cornerRadius
                fallback: "dish"
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: AppTheme.spaceXs / 2
            Icon {
                visible: card.specialGroup
                name: "star"
                size: card.fontSize
                color: AppTheme.specialGroupAmber
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                objectName: "categoryCardName"
                width: Math.min(implicitWidth, 3 * card.imageSize)
                text: card.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: card.fontSize
                font.weight: Font.DemiBold
                color: card.selected ? AppTheme.menuAccent : AppTheme.darkGreyText
            }
        }
    }

}

import QtQuick
import Corvanta

// One editable line of the cart page: picture, name (with "Free Item"), spice level, the
// choices made, the cooking instruction link, the quantity control, the line total with the
// weight chip of a weighed line, and the remove button. Every change goes through the line
// view to the cart.
Item {
    id: root

    property int row: -1

    objectName: "cartLine_" + row
    implicitHeight: Math.max(thumb.visible ? thumb.height : 0, middle.implicitHeight,
                             quantityControl.height, priceColumn.implicitHeight) + 2 * AppTheme.spaceMd + 1

    CartLineView {
        id: line
        row: root.row
    }

    readonly property real contentLeft: thumb.visible ? thumb.width + AppTheme.spaceMd : 0
    // The price column is a third of what the name column would have beside a picture, the same
    // on every line, so the quantities and prices of all lines stand in columns.
    readonly property real priceWidth: (width - 2 * AppTheme.spaceLg - thumb.width - quantityControl.width
        - removeButton.width - 4 * AppTheme.spaceMd) / 3

    CartLineThumb {
        id: thumb
        visible: line.thumb.length > 0
        source: line.thumb
        x: AppTheme.spaceLg
        y: AppTheme.spaceMd
    }

    Column {
        id: middle
        x: AppTheme.spaceLg + root.contentLeft
        y: AppTheme.spaceMd
        width: quantityControl.x - AppTheme.spaceMd - x
        spacing: AppTheme.spaceXs

        Row {
            width: parent.width
            spacing: AppTheme.spaceSm
            AppText {
                id: nameText
                objectName: "lineName"
                width: Math.min(implicitWidth, parent.width - (freeTag.visible ? freeTag.width + parent.spacing : 0))
                text: line.name
                textStyle: "bodyStrong"
                color: AppTheme.onSurface
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Badge {
                id: freeTag
                objectName: "freeItemTag"
                visible: line.isReward
                text: qsTr("Free Item")
                iconName: "card_giftcard"
                anchors.verticalCenter: nameText.verticalCenter
            }
        }
        SpiceLevelIndicator {
            level: line.spiceLevel
        }
        CartLineSummary {
            objectName: "lineSummary"
            visible: line.rows.count > 0
            width: parent.width
            model: line.rows
        }
        Item {
            objectName: "instructionLink"
            visible: StoreInfo.isRetailOutlet === false
            width: parent.width
            height: Math.max(AppTheme.touchTargetMin, linkRow.implicitHeight)
            Row {
                id: linkRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: AppTheme.spaceXs
                Icon {
                    name: "edit_note"
                    size: AppTheme.iconSm
                    color: AppTheme.menuAccent
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    objectName: "instructionText"
                    width: Math.min(implicitWidth, parent.width - 2 * AppTheme.iconSm - 2 * parent.spacing)
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.instruction.length > 0 ? line.instruction : qsTr("Add cooking instructions")
                    textStyle: "caption"
                    font.italic: line.instruction.length === 0
                    color: line.instruction.length > 0 ? AppTheme.onSurface : AppTheme.mutedText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Icon {
                    name: "chevron_right"
                    size: AppTheme.iconSm
                    color: AppTheme.mutedText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: line.editInstruction()
            }
        }
    }

    // The quantity: minus, the number, plus; both buttons off for a free line.
    Row {
        id: quantityControl
        x: priceColumn.x - AppTheme.spaceMd - width
        y: AppTheme.spaceMd
        height: AppTheme.touchTargetMin
        spacing: 0

        component QuantityButton: Rectangle {
            id: quantityButton
            property string iconName
            property bool active: true
            signal tapped()
            width: AppTheme.touchTargetMin
            height: AppTheme.touchTargetMin
            radius: AppTheme.radiusSm
            color: active ? (tap.pressed ? AppTheme.accentFillDeep : AppTheme.accentFill) : AppTheme.outline
            opacity: active ? 1 : 0.6
            Icon {
                anchors.centerIn: parent
                name: quantityButton.iconName
                size: AppTheme.iconSm
                color: AppTheme.onAccentFill
            }
            MouseArea {
                id: tap
                anchors.fill: parent
                enabled: quantityButton.active
                onClicked: quantityButton.tapped()
            }
        }

        QuantityButton {
            objectName: "lineMinus"
            iconName: "remove"
            active: !line.isReward
            onTapped: line.decrement()
        }
        AppText {
            objectName: "lineQuantity"
            width: AppTheme.touchTargetMin
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: line.quantity
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
        }
        QuantityButton {
            objectName: "linePlus"
            iconName: "add"
            active: !line.isReward
            onTapped: line.increment()
        }
    }

    // The line total, and the weight chip of a weighed line.
    Column {
        id: priceColumn
        x: removeButton.x - AppTheme.spaceMd - width
        y: AppTheme.spaceMd
        width: root.priceWidth
        spacing: AppTheme.spaceXs
        AppText {
            objectName: "lineTotal"
            anchors.right: parent.right
            text: line.totalText
            textStyle: "bodyStrong"
            color: AppTheme.accentText
        }
        Rectangle {
            objectName: "weightChip"
            visible: line.isWeighed
            anchors.right: parent.right
            width: chipRow.implicitWidth + 2 * AppTheme.spaceSm
            height: Math.max(AppTheme.touchTargetMin, chipRow.implicitHeight + AppTheme.spaceXs)
            radius: height / 2
            color: AppTheme.menuAccentTint
            border.width: 1
            border.color: AppTheme.menuAccentBorder
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: AppTheme.spaceXs
                Icon {
                    name: "scale"
                    size: AppTheme.iconSm
                    color: AppTheme.menuAccentDark
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    objectName: "weightChipText"
                    text: line.weightChip
                    textStyle: "caption"
                    color: AppTheme.accentText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: "edit"
                    size: AppTheme.iconSm
                    color: AppTheme.menuAccentDark
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: line.editWeight()
            }
        }
    }

    IconButton {
        id: removeButton
        objectName: "lineRemove"
        x: root.width - AppTheme.spaceLg - width
        y: AppTheme.spaceMd
        iconName: "delete_outline"
        iconColor: AppTheme.clearCartRed
        onClicked: line.remove()
    }

    Rectangle {
        anchors.bottom: parent.bottom
        x: AppTheme.spaceLg
        width: parent.width - 2 * AppTheme.spaceLg
        height: 1
        color: AppTheme.divider
    }
}

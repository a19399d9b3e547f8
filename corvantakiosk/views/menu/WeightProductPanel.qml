pragma ComponentBehavior: Bound

import QtQuick
import Kiosk.Platform
import Corvanta

// The side panel of a product weighed at the counter: its fixed weight variants as tiles (or
// the counter message), the unit price, the chosen weight and price, and the two add buttons.
Item {
    id: root
    objectName: "weightPanel"

    property WeightPanelState sheet: null
    // The dialog host puts this panel at the right edge.
    readonly property bool alignRight: true

    implicitWidth: Window.width > 0 ? Window.width * 0.35 : 320
    implicitHeight: Window.height > 0 ? Window.height : 600

    Rectangle {
        anchors.fill: parent
        color: AppTheme.card
        border.width: 1
        border.color: AppTheme.divider
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spaceMd
        height: AppTheme.touchTarget

        IconButton {
            id: close
            objectName: "panelClose"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            onClicked: Platform.notices.closeTop()
        }
        AppText {
            anchors.left: close.right
            anchors.right: finish.left
            anchors.margins: AppTheme.spaceSm
            anchors.verticalCenter: parent.verticalCenter
            text: root.sheet ? root.sheet.productName : ""
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
            // A narrow panel shows the name only below, in full.
            opacity: truncated ? 0 : 1
        }
        AppButton {
            id: finish
            objectName: "panelFinish"
            kind: "secondary"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Finish")
            enabled: root.sheet !== null && !root.sheet.busy
            onClicked: root.sheet.finish()
        }
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.margins: AppTheme.spaceMd
        contentHeight: body.implicitHeight
        clip: true

        Column {
            id: body
            width: scroller.width
            spacing: AppTheme.spaceLg

            AppText {
                text: qsTr("Product Information")
                textStyle: "bodyStrong"
                color: AppTheme.onSurface
            }
            Row {
                spacing: AppTheme.spaceMd
                width: parent.width

                Image {
                    objectName: "panelPicture"
                    width: 60
                    height: 60
                    source: root.sheet ? root.sheet.pictureUrl : ""
                    fillMode: Image.PreserveAspectCrop
                }
                Column {
                    width: parent.width - 60 - AppTheme.spaceMd

                    AppText {
                        width: parent.width
                        text: root.sheet ? root.sheet.productName : ""
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    AppText {
                        text: root.sheet ? root.sheet.unitTypeName : ""
                        textStyle: "caption"
                        color: AppTheme.mutedText
                    }
                    AppText {
                        objectName: "unitPrice"
                        text: root.sheet ? root.sheet.unitPriceText : ""
                        textStyle: "label"
                        color: AppTheme.onSurface
                    }
                }
            }
            Card {
                width: parent.width
                elevated: false

                Column {
                    AppText {
                        text: qsTr("From Scale")
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                    AppText {
                        text: qsTr("Net Weight:")
                        textStyle: "label"
                        color: AppTheme.mutedText
                    }
                    AppText {
                        text: root.sheet ? root.sheet.unitText : ""
                        textStyle: "label"
                        color: AppTheme.mutedText
                    }
                }
            }
            Column {
                visible: root.sheet !== null && !root.sheet.counterOnly
                width: parent.width
                spacing: AppTheme.spaceSm

                AppText {
                    text: qsTr("Select Weight")
                    textStyle: "bodyStrong"
                    color: AppTheme.onSurface
                }
                Flow {
                    width: parent.width
                    spacing: AppTheme.spaceSm

                    Repeater {
                        model: root.sheet ? root.sheet.tiles : null
                        delegate: Rectangle {
                            id: tile
                            required property string rowKey
                            required property string title
                            required property string subtitle
                            required property string priceLabel
                            required property bool selected
                            required property int row

                            objectName: "tile_" + row
                            width: (body.width - AppTheme.spaceSm) / 2
                            height: tileText.implicitHeight + 2 * AppTheme.spaceSm
                            radius: AppTheme.radiusMd
                            color: selected ? AppTheme.sheetAccentTint : AppTheme.card
                            border.width: selected ? 2 : 1
                            border.color: selected ? AppTheme.sheetAccent : AppTheme.outline

                            Column {
                                id: tileText
                                anchors.centerIn: parent

                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.title
                                    textStyle: "bodyStrong"
                                    color: tile.selected ? AppTheme.sheetAccent : AppTheme.onSurface
                                }
                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.subtitle
                                    textStyle: "caption"
                                    color: AppTheme.mutedText
                                }
                                AppText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.priceLabel
                                    textStyle: "label"
                                    color: tile.selected ? AppTheme.sheetAccent : AppTheme.onSurface
                                }
                            }
                            TapHandler {
                                onTapped: root.sheet.tap(tile.row)
                            }
                        }
                    }
                }
            }
            Card {
                objectName: "counterMessage"
                visible: root.sheet !== null && root.sheet.counterOnly
                width: parent.width
                elevated: false

                Column {
                    width: body.width - 2 * AppTheme.spaceLg
                    spacing: AppTheme.spaceXs

                    Icon {
                        name: "store"
                        color: AppTheme.sheetAccent
                    }
                    AppText {
                        text: qsTr("Counter Order Required")
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                    AppText {
                        width: parent.width
                        text: qsTr("This item requires exact weight measurement. Please order from the counter for accurate pricing.")
                        textStyle: "label"
                        color: AppTheme.mutedText
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        text: qsTr("Visit counter to order")
                        textStyle: "caption"
                        color: AppTheme.sheetAccent
                    }
                }
            }
            Card {
                width: parent.width
                elevated: false

                Column {
                    width: body.width - 2 * AppTheme.spaceLg
                    spacing: AppTheme.spaceXs

                    AppText {
                        text: qsTr("Product Weight")
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                    Item {
                        width: parent.width
                        height: perLabel.implicitHeight
                        AppText { id: perLabel; text: qsTr("Price per ") + (root.sheet ? root.sheet.unitText : ""); textStyle: "label"; color: AppTheme.mutedText }
                        AppText { anchors.right: parent.right; text: root.sheet ? root.sheet.unitPrice : ""; textStyle: "label"; color: AppTheme.onSurface }
                    }
                    Item {
                        width: parent.width
                        height: weightLabel.implicitHeight
                        AppText { id: weightLabel; text: qsTr("Weight"); textStyle: "label"; color: AppTheme.mutedText }
                        AppText { objectName: "weightValue"; anchors.right: parent.right; text: root.sheet ? root.sheet.weightText : ""; textStyle: "label"; color: AppTheme.onSurface }
                    }
                    Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
                    Item {
                        width: parent.width
                        height: totalLabel.implicitHeight
                        AppText { id: totalLabel; text: qsTr("Total Price"); textStyle: "bodyStrong"; color: AppTheme.onSurface }
                        AppText { objectName: "totalValue"; anchors.right: parent.right; text: root.sheet ? root.sheet.totalText : ""; textStyle: "bodyStrong"; color: AppTheme.sheetAccent }
                    }
                }
            }
        }
    }

    SheetScrollHint {
        flickable: scroller
        surface: AppTheme.card
    }

    AppButton {
        id: footer
        objectName: "panelAdd"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceMd
        text: root.sheet ? root.sheet.buttonText : ""
        enabled: root.sheet !== null && !root.sheet.busy
        onClicked: root.sheet.addToCart()
        foreground: AppTheme.onPrimary
        background: Rectangle {
            radius: AppTheme.radiusMd
            color: footer.enabled ? AppTheme.sheetAccent : AppTheme.sheetAccentFaded
        }
    }
}

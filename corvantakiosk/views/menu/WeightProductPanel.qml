pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The side panel of a product weighed at the counter: its fixed weight variants as tiles (or
// the counter message), the unit price, the chosen weight and price, and the two add buttons.
Item {
    id: root
    objectName: "weightPanel"

    property WeightPanelState sheet: null
    // The dialog host puts this panel at the right edge.
    readonly property bool alignRight: true

    implicitWidth: AppTheme.windowWidth * 0.35
    implicitHeight: AppTheme.windowHeight

    Rectangle {
        anchors.fill: parent
        color: AppTheme.card
        border.width: 1
        border.color: AppTheme.divider
    }

    SheetHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spaceMd
        closeFirst: true
        closeObjectName: "panelClose"
        title: root.sheet ? root.sheet.productName : ""
        titleStyle: "bodyStrong"
        titleHidesWhenCut: true

        SecondaryButton {
            objectName: "panelFinish"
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

                ProductPicture {
                    id: panelPicture
                    objectName: "panelPicture"
                    width: AppTheme.tileSm
                    height: AppTheme.tileSm
                    radius: AppTheme.radiusSm
                    source: root.sheet ? root.sheet.pictureUrl : ""
                }
                Column {
                    width: parent.width - panelPicture.width - AppTheme.spaceMd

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
                        delegate: SelectableTile {
                            id: tile
                            required property string rowKey
                            required property string title
                            required property string priceLabel
                            required property int row
                            required subtitle
                            required selected

                            objectName: "tile_" + row
                            width: (body.width - AppTheme.spaceSm) / 2
                            text: title
                            detail: priceLabel
                            onClicked: root.sheet.tap(tile.row)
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
                        color: AppTheme.accentText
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
                        color: AppTheme.accentText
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
                    Rectangle { width: parent.width; height: AppTheme.hairline; color: AppTheme.divider }
                    Item {
                        width: parent.width
                        height: totalLabel.implicitHeight
                        AppText { id: totalLabel; text: qsTr("Total Price"); textStyle: "bodyStrong"; color: AppTheme.onSurface }
                        AppText { objectName: "totalValue"; anchors.right: parent.right; text: root.sheet ? root.sheet.totalText : ""; textStyle: "bodyStrong"; color: AppTheme.accentText }
                    }
                }
            }
        }
    }

    SheetScrollHint {
        flickable: scroller
        surface: AppTheme.card
    }

    PrimaryButton {
        id: footer
        objectName: "panelAdd"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceMd
        text: root.sheet ? root.sheet.buttonText : ""
        enabled: root.sheet !== null && !root.sheet.busy
        onClicked: root.sheet.addToCart()
    }
}

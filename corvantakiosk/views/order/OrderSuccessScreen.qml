pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// Confirms a placed order: the success mark, the order number, what to do next, the ordered
// lines and their totals, and the countdown back to the attract screen. The page keeps a copy
// of the order and empties the cart once its first frame is drawn. The back action does
// nothing here; the page has no buttons.
Rectangle {
    id: root
    objectName: "OrderSuccessScreen"
    color: AppTheme.background
    focus: true

    readonly property bool wide: width > 600
    // A landscape screen: the column closes up so that the order fits above the countdown.
    readonly property bool compactHeight: height < width
    readonly property int edge: compactHeight ? AppTheme.spaceMd : AppTheme.spaceXl

    OrderSuccessState {
        id: order
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
            event.accepted = true
    }

    // The cart is emptied once the copy is on screen.
    Connections {
        target: root.Window.window
        enabled: root.Window.window !== null
        function onFrameSwapped() {
            order.clearCart()
        }
    }

    // A label and an amount, the emphasised form larger with the amount in the accent.
    component TotalsRow: Item {
        id: totalsRow
        property string label: ""
        property string amount: ""
        property bool emphasised: false
        width: parent ? parent.width : 0
        implicitHeight: Math.max(rowLabel.implicitHeight, rowAmount.implicitHeight)

        AppText {
            id: rowLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: totalsRow.label
            textStyle: totalsRow.emphasised ? "title" : "body"
            color: totalsRow.emphasised ? AppTheme.onSurface : AppTheme.mutedText
        }
        AppText {
            id: rowAmount
            objectName: "amount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: totalsRow.amount
            textStyle: totalsRow.emphasised ? "title" : "bodyStrong"
            color: totalsRow.emphasised ? AppTheme.accentText : AppTheme.onSurface
        }
    }

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.bottom: timerLine.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.wide ? root.width * 0.15 : AppTheme.spaceXl
        anchors.rightMargin: anchors.leftMargin
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 2 * root.edge)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: scroller.width
            y: Math.max(root.edge, (scroller.height - implicitHeight) / 2)
            spacing: root.compactHeight ? AppTheme.spaceMd : AppTheme.spaceLg

            // The success mark grows in when the page opens.
            Rectangle {
                id: successMark
                objectName: "successMark"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.compactHeight ? AppTheme.tileMd : AppTheme.tileMd * 1.5
                height: width
                radius: width / 2
                color: AppTheme.menuAccentTint
                scale: 0
                Component.onCompleted: grow.start()

                NumberAnimation {
                    id: grow
                    target: successMark
                    property: "scale"
                    from: 0
                    to: 1
                    duration: 800
                    easing.type: Easing.OutBack
                }
                Icon {
                    anchors.centerIn: parent
                    name: "check_circle"
                    size: AppTheme.iconXl
                    color: AppTheme.accentText
                }
            }
            AppText {
                objectName: "successHeading"
                width: parent.width
                text: qsTr("Order Placed Successfully!")
                textStyle: "headline"
                color: AppTheme.onSurface
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
            Column {
                objectName: "orderNumberBlock"
                width: parent.width
                spacing: AppTheme.spaceXs
                visible: orderNumber.text.length > 0

                AppText {
                    width: parent.width
                    text: qsTr("Order Number")
                    textStyle: "label"
                    color: AppTheme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                }
                AppText {
                    id: orderNumber
                    objectName: "orderNumber"
                    width: parent.width
                    text: order.orderNumber
                    textStyle: "headline"
                    color: AppTheme.accentText
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Column {
                width: parent.width
                spacing: AppTheme.spaceXs

                AppText {
                    objectName: "instructionTitle"
                    width: parent.width
                    text: order.instructionTitle
                    textStyle: "title"
                    color: AppTheme.onSurface
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
                AppText {
                    objectName: "instructionLine"
                    width: parent.width
                    text: order.instructionLine
                    textStyle: "body"
                    color: AppTheme.mutedText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            // The ordered lines.
            Card {
                objectName: "itemSummary"
                visible: order.hasItems
                width: parent.width
                elevated: false

                Column {
                    width: parent.width

                    Repeater {
                        model: order.items
                        delegate: Column {
                            id: line
                            required property int index
                            required property string name
                            required property string thumbImage
                            required property int quantity
                            required property string totalPrice
                            objectName: "orderedLine"
                            width: parent.width
                            spacing: AppTheme.spaceSm

                            Row {
                                width: parent.width
                                spacing: AppTheme.spaceMd
                                topPadding: line.index === 0 ? 0 : AppTheme.spaceSm

                                CartLineThumb {
                                    id: thumb
                                    source: line.thumbImage
                                    anchors.verticalCenter: parent.verticalCenter

                                    Icon {
                                        visible: line.thumbImage.length === 0
                                        anchors.centerIn: parent
                                        name: "restaurant_menu"
                                        size: AppTheme.iconMd
                                        color: AppTheme.mutedText
                                    }
                                }
                                AppText {
                                    objectName: "lineName"
                                    width: parent.width - thumb.width - quantityChip.width
                                           - linePrice.width - 3 * parent.spacing
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: line.name
                                    textStyle: "bodyStrong"
                                    color: AppTheme.onSurface
                                    elide: Text.ElideRight
                                }
                                Rectangle {
                                    id: quantityChip
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: quantityText.implicitWidth + 2 * AppTheme.spaceSm
                                    height: quantityText.implicitHeight + AppTheme.spaceXs
                                    radius: AppTheme.radiusSm
                                    color: AppTheme.divider

                                    AppText {
                                        id: quantityText
                                        objectName: "lineQuantity"
                                        anchors.centerIn: parent
                                        text: "×" + line.quantity
                                        textStyle: "label"
                                        color: AppTheme.darkGreyText
                                    }
                                }
                                AppText {
                                    id: linePrice
                                    objectName: "linePrice"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: line.totalPrice
                                    textStyle: "bodyStrong"
                                    color: AppTheme.accentText
                                }
                            }
                            Rectangle {
                                visible: line.index < order.items.count - 1
                                width: parent.width
                                height: AppTheme.hairline
                                color: AppTheme.divider
                            }
                        }
                    }
                }
            }

            // The totals.
            Card {
                objectName: "totalsSummary"
                visible: order.hasItems
                width: parent.width
                elevated: false

                Column {
                    width: parent.width
                    spacing: AppTheme.spaceSm

                    TotalsRow {
                        objectName: "subtotalRow"
                        label: qsTr("Subtotal")
                        amount: order.subtotalText
                    }
                    TotalsRow {
                        objectName: "packagingRow"
                        visible: order.showPackaging
                        label: qsTr("Packaging Charge")
                        amount: order.packagingText
                    }
                    Rectangle {
                        width: parent.width
                        height: AppTheme.hairline
                        color: AppTheme.divider
                    }
                    TotalsRow {
                        objectName: "totalRow"
                        label: qsTr("Total")
                        amount: order.totalText
                        emphasised: true
                    }
                    TotalsRow {
                        objectName: "roundedTotalRow"
                        visible: order.showRoundedTotal
                        label: qsTr("Rounded Total")
                        amount: order.roundedTotalText
                        emphasised: true
                    }
                }
            }
        }
    }

    // The countdown, always in sight below the scrolling column.
    AppText {
        id: timerLine
        objectName: "redirectCountdown"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.edge
        anchors.horizontalCenter: parent.horizontalCenter
        text: order.countdownText
        textStyle: "body"
        color: AppTheme.mutedText
    }
}

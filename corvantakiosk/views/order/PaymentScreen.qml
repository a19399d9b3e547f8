pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The page of "/payment", "REVIEW & PAY": what is about to be ordered and what it costs, read
// only, the customer's mobile number, and the payment panel from which the order is placed.
// Nothing here changes the cart; the lines, amounts and service are the controllers'.
Rectangle {
    id: root
    objectName: "PaymentScreen"
    color: AppTheme.background

    CheckoutPageController {
        id: page
    }

    // The app bar: "CART" at the left, the title in the middle, the service chip at the right.
    Rectangle {
        id: appBar
        width: parent.width
        height: AppTheme.headerHeight
        color: AppTheme.card
        z: 1

        AppButton {
            id: cartButton
            objectName: "checkoutCartButton"
            kind: "secondary"
            iconName: "arrow_back"
            text: qsTr("CART")
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.openCart()
        }
        // The title in the middle of the bar, or of the room the buttons leave when that is
        // narrower.
        Column {
            readonly property real roomLeft: cartButton.x + cartButton.width + AppTheme.spaceSm
            readonly property real roomRight: chip.visible ? chip.x - AppTheme.spaceSm : parent.width - roomLeft
            x: Math.max(roomLeft, Math.min((parent.width - width) / 2, roomRight - width))
            width: Math.min(Math.max(title.implicitWidth, subtitle.implicitWidth), roomRight - roomLeft)
            anchors.verticalCenter: parent.verticalCenter
            AppText {
                id: title
                objectName: "checkoutTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("REVIEW & PAY")
                textStyle: "title"
                font.family: AppTheme.displayFont
                font.weight: Font.Bold
                color: AppTheme.onSurface
            }
            AppText {
                id: subtitle
                width: Math.min(implicitWidth, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Choose a payment method and place your order")
                textStyle: "caption"
                elide: Text.ElideRight
                color: AppTheme.mutedText
            }
        }
        SelectableTile {
            id: chip
            objectName: "serviceChip"
            visible: page.showChip
            layout: "chip"
            selected: true
            iconName: page.chipIcon
            text: page.chipText
            titleStyle: page.chipHasSeat ? "bodyStrong" : "label"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.tapChip()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: AppTheme.hairline
            color: AppTheme.divider
        }
    }

    // The empty cart.
    Column {
        objectName: "checkoutEmptyView"
        visible: page.empty
        anchors.centerIn: parent
        spacing: AppTheme.spaceLg

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "remove_shopping_cart"
            size: AppTheme.iconXl
            color: AppTheme.mutedText
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Your cart is getting lonely")
            textStyle: "headline"
            color: AppTheme.onSurface
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Fill it up with all things good!")
            color: AppTheme.mutedText
        }
        PrimaryButton {
            objectName: "checkoutBrowseMenu"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "restaurant_menu"
            text: qsTr("Browse Menu")
            onClicked: page.browseMenu()
        }
    }

    // The filled cart. Upright: one scrolling column (the lines, "Add More Items", the contact
    // block and the charges), the amount to pay under it and the payment panel at the foot.
    // Landscape: the lines over the contact block on the left; the charges, the amount to pay
    // and the panel on the right. A scrolling part is only as tall as its content or the room
    // left, so what follows it (the amount to pay, the contact block) is always in sight, right
    // under the content when there is room and above the foot of the page when there is not.
    Item {
        id: filled
        objectName: "checkoutFilledView"
        readonly property bool wide: AppTheme.isLandscape
        visible: !page.empty
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Flickable {
            id: scroller
            objectName: "checkoutScroller"
            readonly property real room: filled.height
                - (filled.wide ? contactFoot.height : panel.height + due.height + AppTheme.spaceMd)
            width: filled.wide ? parent.width - side.width : parent.width
            height: Math.max(0, Math.min(contentHeight, room))
            contentHeight: body.implicitHeight + AppTheme.spaceLg
                + (filled.wide ? AppTheme.spaceMd : AppTheme.spaceXs)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}

            Column {
                id: body
                width: Math.min(scroller.width - 2 * AppTheme.spaceLg, AppTheme.contentMaxWidth)
                x: Math.round((scroller.width - width) / 2)
                y: AppTheme.spaceLg
                spacing: AppTheme.spaceMd

                Item {
                    width: parent.width
                    height: itemsHeading.implicitHeight
                    AppText {
                        id: itemsHeading
                        text: qsTr("Items in Your Cart")
                        textStyle: "title"
                        color: AppTheme.onSurface
                    }
                    AppText {
                        objectName: "checkoutLineCount"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.lineCount + qsTr(" Items")
                        textStyle: "bodyStrong"
                        color: AppTheme.accentText
                    }
                }

                Column {
                    objectName: "checkoutLines"
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    Repeater {
                        model: page.lines
                        delegate: Column {
                            id: lineBox
                            required property int index
                            width: parent.width
                            spacing: AppTheme.spaceXs
                            DashedDivider {
                                visible: lineBox.index > 0
                            }
                            CartItemsViewScreen {
                                width: parent.width
                                row: lineBox.index
                                isRewardItem: false
                            }
                        }
                    }
                }

                AppButton {
                    objectName: "checkoutAddMore"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "secondary"
                    iconName: "add"
                    text: qsTr("Add More Items")
                    onClicked: page.browseMenu()
                }

                ContactInformationWidget {
                    visible: !filled.wide
                    width: parent.width
                }
                CartPricingSection {
                    objectName: "checkoutCharges"
                    visible: !filled.wide
                    checkout: true
                    width: parent.width
                    model: page.charges
                }
            }
        }

        // Upright: the amount to pay, under the scrolling column.
        CartPricingSection {
            id: due
            objectName: "checkoutAmountDue"
            visible: !filled.wide
            checkout: true
            x: body.x
            y: scroller.height
            width: body.width
            height: visible ? implicitHeight : 0
            model: page.amountDue
        }

        // Landscape: the contact block under the lines.
        Item {
            id: contactFoot
            visible: filled.wide
            x: body.x
            y: scroller.height
            width: body.width
            height: visible ? contact.implicitHeight + AppTheme.spaceLg : 0
            ContactInformationWidget {
                id: contact
                width: parent.width
            }
        }

        // The right-hand column of a landscape screen: the charges, and the amount to pay
        // under them.
        Rectangle {
            id: side
            visible: filled.wide
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: panel.top
            width: filled.wide ? Math.round(parent.width * 0.4) : 0
            color: AppTheme.card

            Rectangle {
                width: AppTheme.hairline
                height: parent.height
                color: AppTheme.divider
            }
            // One plain money row and the gap under it: where the charges must scroll, the
            // column ends after a whole row rather than through one.
            AppText {
                id: rowProbe
                visible: false
                text: "0"
            }
            Flickable {
                id: sideScroller
                objectName: "checkoutChargesScroller"
                readonly property real room: side.height - sideDue.implicitHeight - AppTheme.spaceMd
                // On a screen too low for the amount to pay beside the panel, it scrolls under
                // the charges.
                readonly property bool dueFits: room >= 0
                readonly property real pitch: rowProbe.implicitHeight + sideCharges.spacing
                readonly property int wholeRows: Math.floor((room - AppTheme.spaceLg + sideCharges.spacing) / pitch)
                width: parent.width
                height: !dueFits ? side.height
                    : contentHeight <= room ? contentHeight
                    : wholeRows > 0 ? AppTheme.spaceLg + wholeRows * pitch - sideCharges.spacing
                    : room
                contentHeight: sideCharges.implicitHeight + AppTheme.spaceLg + AppTheme.spaceXs
                    + (dueFits ? 0 : sideDue.implicitHeight + AppTheme.spaceMd)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollIndicator.vertical: ScrollIndicator {}
                CartPricingSection {
                    id: sideCharges
                    objectName: "checkoutCharges"
                    x: AppTheme.spaceLg
                    y: AppTheme.spaceLg
                    width: sideScroller.width - 2 * AppTheme.spaceLg
                    checkout: true
                    model: page.charges
                }
            }
            CartPricingSection {
                id: sideDue
                objectName: "checkoutAmountDue"
                parent: sideScroller.dueFits ? side : sideScroller.contentItem
                x: AppTheme.spaceLg
                y: sideScroller.dueFits ? sideScroller.height
                                        : sideCharges.y + sideCharges.height + sideCharges.spacing
                width: side.width - 2 * AppTheme.spaceLg
                checkout: true
                model: page.amountDue
            }
        }

        PaymentOptionsWidget {
            id: panel
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: filled.wide ? side.width : parent.width
            height: implicitHeight

            Rectangle {
                width: parent.width
                height: AppTheme.hairline
                color: AppTheme.divider
            }
            Rectangle {
                visible: filled.wide
                width: AppTheme.hairline
                height: parent.height
                color: AppTheme.divider
            }
        }
    }
}

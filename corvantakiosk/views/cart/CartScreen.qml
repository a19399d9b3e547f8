import QtQuick
import QtQuick.Controls
import Corvanta
import Kiosk.Platform

// The page of "/cart": the cart's lines, each editable, the money summary, the order's cooking
// instruction and the ways on (the menu, the offers panel, emptying the cart, checkout). It
// keeps nothing of its own: the lines and amounts are the cart's and the offers controller's.
Rectangle {
    id: root
    objectName: "CartScreen"
    color: AppTheme.background

    CartPageController {
        id: page
    }

    // The app bar: "MENU" at the left, the title in the middle, the cart's actions at the right.
    Rectangle {
        id: appBar
        width: parent.width
        height: AppTheme.appBarHeight
        color: AppTheme.card
        z: 1

        AppButton {
            id: menuButton
            objectName: "cartMenuButton"
            kind: "secondary"
            iconName: "arrow_back"
            text: qsTr("MENU")
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.browseMenu()
        }
        // The title in the middle of the bar, or of the room the buttons leave when that is
        // narrower.
        Column {
            readonly property real roomLeft: menuButton.x + menuButton.width + AppTheme.spaceSm
            readonly property real roomRight: actions.visible ? actions.x - AppTheme.spaceSm : parent.width - roomLeft
            x: Math.max(roomLeft, Math.min((parent.width - width) / 2, roomRight - width))
            anchors.verticalCenter: parent.verticalCenter
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("YOUR ORDER")
                textStyle: "title"
                color: AppTheme.onSurface
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Check your order before checkout")
                textStyle: "caption"
                color: AppTheme.mutedText
            }
        }
        Row {
            id: actions
            objectName: "cartActions"
            visible: !page.empty
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceSm

            AppButton {
                id: offersButton
                objectName: "cartOffersButton"
                kind: "secondary"
                iconName: "local_offer"
                text: qsTr("Offers")
                onClicked: page.openOffers()

                Rectangle {
                    objectName: "offersDot"
                    visible: page.offersDot
                    width: AppTheme.dotSize
                    height: AppTheme.dotSize
                    radius: height / 2
                    color: AppTheme.clearCartRed
                    border.width: AppTheme.borderSelected
                    border.color: AppTheme.card
                    x: offersButton.leftPadding + AppTheme.iconSm - width / 2
                    y: (offersButton.height - AppTheme.iconSm) / 2 - height / 2
                }
            }
            AppButton {
                objectName: "cartEmptyButton"
                kind: "danger"
                iconName: "delete_outline"
                text: qsTr("Empty Cart")
                onClicked: page.clearCart()
            }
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
        objectName: "cartEmptyView"
        visible: page.empty
        anchors.centerIn: parent
        spacing: AppTheme.spaceLg

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "remove_shopping_cart"
            size: AppTheme.tileMd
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
            objectName: "browseMenu"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "restaurant_menu"
            text: qsTr("Browse Menu")
            onClicked: page.browseMenu()
        }
    }

    // The filled cart: the lines scroll; the money and checkout stay below them (beside them on
    // a landscape screen).
    Item {
        id: filled
        objectName: "cartFilledView"
        readonly property bool wide: root.width > root.height
        visible: !page.empty
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        ListView {
            id: lines
            objectName: "cartLines"
            anchors.top: parent.top
            anchors.bottom: filled.wide ? parent.bottom : summary.top
            x: filled.wide ? 0 : Math.round((parent.width - width) / 2)
            width: filled.wide ? parent.width - summary.width
                               : Math.min(parent.width, AppTheme.contentMaxWidth * 1.5)
            clip: true
            model: page.lines
            boundsBehavior: Flickable.StopAtBounds
            delegate: CartItemWidget {
                required property int index
                width: ListView.view.width
                row: index
            }
            footer: addMoreFooter
        }

        Component {
            id: addMoreFooter
            Item {
                width: ListView.view ? ListView.view.width : 0
                height: addMore.height + 2 * AppTheme.spaceLg
                AppButton {
                    id: addMore
                    objectName: "addMoreItems"
                    kind: "secondary"
                    iconName: "add"
                    text: qsTr("Add More Items")
                    anchors.centerIn: parent
                    onClicked: Platform.navigator.replaceNamed("/menu")
                }
            }
        }

        Rectangle {
            id: summary
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: filled.wide ? Math.round(parent.width * 0.4) : parent.width
            height: filled.wide ? parent.height : summaryColumn.implicitHeight + 2 * AppTheme.spaceMd
            color: AppTheme.card

            Rectangle {
                width: filled.wide ? 1 : parent.width
                height: filled.wide ? parent.height : 1
                color: AppTheme.divider
            }
            Flickable {
                anchors.fill: parent
                contentHeight: summaryColumn.implicitHeight + 2 * AppTheme.spaceMd
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: summaryColumn
                    width: (filled.wide ? summary.width : Math.min(summary.width, AppTheme.contentMaxWidth * 1.5))
                        - 2 * AppTheme.spaceLg
                    x: Math.round((summary.width - width) / 2)
                    y: AppTheme.spaceMd
                    spacing: AppTheme.spaceSm

                    CartPricingSection {
                        width: parent.width
                        model: page.pricing
                    }

                    // The order's cooking instruction, written to the cart at every keystroke.
                    Column {
                        objectName: "orderInstructions"
                        visible: page.showInstructions
                        width: parent.width
                        spacing: AppTheme.spaceXs
                        Row {
                            spacing: AppTheme.spaceSm
                            Icon {
                                name: "edit_note"
                                size: AppTheme.iconSm
                                color: AppTheme.menuAccent
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                text: qsTr("Order Cooking Instructions")
                                textStyle: "bodyStrong"
                                color: AppTheme.onSurface
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                text: qsTr("(Optional)")
                                textStyle: "caption"
                                color: AppTheme.mutedText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: Math.min(instructionField.implicitHeight,
                                             2 * instructionField.font.pixelSize * 1.4 + instructionField.topPadding + instructionField.bottomPadding)
                            radius: AppTheme.radiusMd
                            color: AppTheme.background
                            border.width: 1
                            border.color: instructionField.activeFocus ? AppTheme.menuAccent : AppTheme.outline
                            clip: true

                            TextArea {
                                id: instructionField
                                objectName: "orderInstructionField"
                                anchors.fill: parent
                                wrapMode: TextEdit.Wrap
                                placeholderText: qsTr("e.g., Make all items extra spicy...")
                                font.family: AppTheme.bodyFont
                                font.pixelSize: AppTheme.textBody
                                color: AppTheme.onSurface
                                background: null
                                inputMethodHints: Qt.ImhMultiLine
                                text: page.cookingInstruction
                                onTextChanged: if (text !== page.cookingInstruction) page.cookingInstruction = text
                            }
                            Connections {
                                target: page
                                function onCartChanged() {
                                    if (instructionField.text !== page.cookingInstruction) {
                                        instructionField.text = page.cookingInstruction
                                        instructionField.cursorPosition = instructionField.length
                                    }
                                }
                            }
                        }
                    }

                    PrimaryButton {
                        objectName: "proceedToCheckout"
                        width: parent.width
                        iconName: "shopping_cart_checkout"
                        text: qsTr("Proceed to Checkout")
                        onClicked: page.checkout()
                    }
                }
            }
        }
    }
}

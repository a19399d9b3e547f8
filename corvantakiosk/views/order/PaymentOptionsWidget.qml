pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The payment panel at the foot of checkout: one large button when the outlet takes one way of
// paying, else the ways as choice rows and "PAY & ORDER NOW". The pay control is blocked and
// shows a spinner while the order is being placed.
Rectangle {
    id: root
    objectName: "PaymentOptionsWidget"

    color: AppTheme.card
    implicitHeight: (single.visible ? single.height : choices.implicitHeight) + 2 * AppTheme.spaceMd

    PaymentOptionsState {
        id: payState
    }

    // The way of paying's picture: the gateway's logo for online, else the type's icon; a
    // generic icon where the logo cannot be loaded.
    component TypeMark: Item {
        id: mark
        property string type
        property string icon
        property color tint: AppTheme.mutedText
        implicitWidth: AppTheme.iconLg
        implicitHeight: AppTheme.iconLg
        Image {
            id: logo
            objectName: "gatewayLogo"
            anchors.fill: parent
            visible: mark.type === "online" && status === Image.Ready
            source: mark.type === "online" ? payState.gatewayLogo : ""
            fillMode: Image.PreserveAspectFit
            sourceSize.height: height
        }
        Icon {
            anchors.centerIn: parent
            visible: !logo.visible
            name: mark.type === "online" && logo.status !== Image.Ready ? "account_balance_wallet"
                                                                        : mark.icon
            size: AppTheme.iconMd
            color: mark.tint
        }
    }

    // Exactly one way of paying: one large button.
    AppButton {
        id: single
        objectName: "payOnlyOption"
        visible: payState.typeCount === 1
        enabled: !payState.busy
        busy: payState.busy
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * AppTheme.spaceLg, AppTheme.contentMaxWidth)
        height: AppTheme.controlHeightLg + AppTheme.controlHeightSm
        text: payState.singleLabel
        onClicked: payState.pay()

        // The button draws its own content (below) instead of the standard icon and text.
        contentItem: Item {}
        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spaceLg
            Item {
                width: AppTheme.iconLg
                height: AppTheme.iconLg
                anchors.verticalCenter: parent.verticalCenter
                BusyIndicator {
                    objectName: "payBusy"
                    anchors.fill: parent
                    visible: payState.busy
                    running: visible
                }
                TypeMark {
                    anchors.fill: parent
                    visible: !payState.busy
                    type: payState.singleType
                    icon: payState.singleIcon
                    tint: single.foreground
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                AppText {
                    objectName: "payOnlyLabel"
                    text: single.text.toUpperCase()
                    textStyle: "title"
                    color: single.foreground
                }
                AppText {
                    text: qsTr("TAP TO PLACE YOUR ORDER")
                    textStyle: "label"
                    font.letterSpacing: 1.5
                    color: single.foreground
                }
            }
        }
    }

    // None or several ways of paying: the choice and "PAY & ORDER NOW".
    Column {
        id: choices
        visible: !single.visible
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * AppTheme.spaceLg, AppTheme.contentMaxWidth * 1.5)
        spacing: AppTheme.spaceSm

        AppText {
            text: qsTr("SELECT PAYMENT METHOD")
            textStyle: "label"
            font.weight: Font.Bold
            font.letterSpacing: 1.5
            color: AppTheme.mutedText
        }
        Grid {
            id: optionGrid
            objectName: "paymentOptionRows"
            width: parent.width
            // Side by side while each row keeps its room, else one under another.
            columns: Math.max(1, Math.min(payState.typeCount,
                                          Math.floor((width + columnSpacing) / (AppTheme.paymentOptionMinWidth + columnSpacing))))
            columnSpacing: AppTheme.spaceSm
            rowSpacing: AppTheme.spaceSm

            Repeater {
                model: payState.types
                delegate: SelectableTile {
                    id: option
                    required property string type
                    required property string label
                    required property string glyph
                    objectName: "paymentOption_" + type
                    layout: "row"
                    width: (optionGrid.width - (optionGrid.columns - 1) * optionGrid.columnSpacing) / optionGrid.columns
                    text: label
                    selected: payState.selected === type
                    enabled: !payState.busy
                    onClicked: payState.select(type)
                    contentItem: Row {
                        spacing: AppTheme.spaceMd
                        TypeMark {
                            anchors.verticalCenter: parent.verticalCenter
                            type: option.type
                            icon: option.glyph
                            tint: option.selected ? option.foreground : AppTheme.mutedText
                        }
                        AppText {
                            objectName: "optionLabel"
                            width: parent.width - AppTheme.iconLg - AppTheme.iconSm - 2 * parent.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            text: option.label
                            textStyle: "bodyStrong"
                            elide: Text.ElideRight
                            color: option.foreground
                        }
                        Icon {
                            objectName: "optionRadio"
                            anchors.verticalCenter: parent.verticalCenter
                            name: option.selected ? "radio_button_checked" : "radio_button_unchecked"
                            size: AppTheme.iconSm
                            color: option.selected ? option.foreground : AppTheme.mutedText
                        }
                    }
                }
            }
        }
        PrimaryButton {
            id: payButton
            objectName: "payAndOrder"
            width: parent.width
            enabled: payState.canPay
            busy: payState.busy
            iconName: "shopping_cart_checkout"
            text: qsTr("PAY & ORDER NOW")
            onClicked: payState.pay()
        }
    }
}

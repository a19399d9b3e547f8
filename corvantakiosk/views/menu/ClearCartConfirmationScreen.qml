import QtQuick
import Corvanta
import Kiosk.Platform

// Asks before the whole cart is emptied; the cart page and the menu's cart bar open it. "Clear
// All" closes with true, "Cancel" (or a tap outside) with nothing; the opener clears the cart on
// true. Its width follows the screen: 85 % of a narrow one, 60 % of a medium one, 32 % of a wide
// one, never below 280 nor above 90 % of the screen.
DialogFrame {
    id: root
    objectName: "ClearCartConfirmationScreen"

    iconName: ""
    title: ""
    padding: AppTheme.spaceLg
    contentWidth: CartVisuals.clearDialogWidth(Window.width > 0 ? Window.width : 800) - 2 * padding

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "warning_amber"
        size: 64
        color: AppTheme.clearCartRed
    }
    AppText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Clear Cart")
        textStyle: "title"
        color: AppTheme.onSurface
    }
    AppText {
        width: parent.width
        text: qsTr("Are you sure you want to clear all items from your cart?")
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.onSurface
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        SecondaryButton {
            objectName: "clearCartCancel"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        AppButton {
            objectName: "clearCartConfirm"
            kind: "danger"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Clear All")
            onClicked: Platform.notices.closeTop(true)
        }
    }
}

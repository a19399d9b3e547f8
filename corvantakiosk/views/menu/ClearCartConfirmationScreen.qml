import QtQuick
import Corvanta
import Kiosk.Platform

// Asks before the whole cart is emptied. "Clear All" closes with true, "Cancel" (or a tap
// outside) with nothing; the caller clears the cart on true.
DialogFrame {
    id: root
    objectName: "ClearCartConfirmationScreen"

    iconName: "delete_outline"
    iconColor: AppTheme.clearCartRed
    title: qsTr("Clear Cart")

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
        PrimaryButton {
            objectName: "clearCartConfirm"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Clear All")
            onClicked: Platform.notices.closeTop(true)
        }
    }
}

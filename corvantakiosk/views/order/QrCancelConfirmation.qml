import QtQuick
import Corvanta
import Kiosk.Platform

// Asks before the QR payment is abandoned; "Cancel Order" on the QR dialog opens it and a tap
// outside does not close it. "Go Back" answers false, "Cancel Order" true.
DialogFrame {
    id: root
    objectName: "QrCancelConfirmation"

    iconName: "warning_amber"
    iconColor: AppTheme.dangerText
    title: qsTr("Cancel Payment?")
    padding: AppTheme.spaceLg
    contentWidth: Math.min(AppTheme.repeatDialogWidth + 2 * AppTheme.spaceXxl, AppTheme.windowWidth * 0.9) - 2 * padding

    AppText {
        width: parent.width
        text: qsTr("Cancelling will abort your order and clear your cart.\nThis action cannot be undone.")
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.onSurface
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        SecondaryButton {
            objectName: "qrCancelGoBack"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Go Back")
            onClicked: Platform.notices.closeTop(false)
        }
        AppButton {
            objectName: "qrCancelConfirm"
            kind: "dangerFilled"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel Order")
            onClicked: Platform.notices.closeTop(true)
        }
    }
}

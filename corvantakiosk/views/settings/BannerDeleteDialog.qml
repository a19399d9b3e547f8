import QtQuick
import Corvanta
import Kiosk.Platform

// Asks before a banner medium is deleted. "Delete" closes with true, "Cancel" (or a tap
// outside) with nothing; the banner page deletes on true.
DialogFrame {
    id: root
    objectName: "BannerDeleteDialog"

    property string fileName: ""

    iconName: "delete"
    iconColor: AppTheme.dangerText
    title: qsTr("Delete Confirmation")

    AppText {
        objectName: "deleteQuestion"
        width: parent.width
        text: qsTr("Are you sure you want to delete") + " \"" + root.fileName + "\"?"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd

        SecondaryButton {
            objectName: "deleteCancel"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        AppButton {
            objectName: "deleteConfirm"
            kind: "danger"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Delete")
            onClicked: Platform.notices.closeTop(true)
        }
    }
}

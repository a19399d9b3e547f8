import QtQuick
import QtQuick.Controls
import Corvanta
import Kiosk.Platform

// The cooking instruction of one cart line. "Save" closes with the text as typed (the line
// keeps it without the blanks around it); "Cancel" closes without a change.
DialogFrame {
    id: root
    objectName: "CartInstructionDialog"

    property string text: ""

    iconName: "edit_note"
    iconColor: AppTheme.accentText
    title: qsTr("Cooking Instructions")
    contentWidth: Math.max(AppTheme.dialogMinWidth, Math.min(AppTheme.noteDialogWidth, AppTheme.windowWidth * 0.8 - 2 * padding))

    Rectangle {
        width: parent.width
        height: field.font.pixelSize * 1.4 * 3 + field.topPadding + field.bottomPadding
        radius: AppTheme.radiusMd
        color: AppTheme.card
        border.width: 2
        border.color: AppTheme.menuAccent
        TextArea {
            id: field
            objectName: "instructionField"
            anchors.fill: parent
            wrapMode: TextEdit.Wrap
            focus: true
            placeholderText: qsTr("e.g., Extra spicy, No onions, Well done...")
            font.family: AppTheme.bodyFont
            font.pixelSize: AppTheme.textBody
            color: AppTheme.onSurface
            background: null
            inputMethodHints: Qt.ImhMultiLine
            text: root.text
            Component.onCompleted: {
                forceActiveFocus()
                cursorPosition = length
            }
        }
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        SecondaryButton {
            objectName: "instructionCancel"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        PrimaryButton {
            objectName: "instructionSave"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Save")
            onClicked: Platform.notices.closeTop(field.text)
        }
    }
}

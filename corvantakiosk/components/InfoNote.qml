import QtQuick
import Corvanta

// A note in a light orange box with an information icon, for a line of explanation.
Rectangle {
    id: note

    property string text: ""
    property string iconName: "info_outline"
    property alias textItem: label

    implicitWidth: AppTheme.dialogMinWidth
    implicitHeight: Math.max(icon.height, label.implicitHeight) + 2 * AppTheme.spaceLg
    radius: AppTheme.radiusMd
    color: AppTheme.infoNoteBackground
    border.width: 1
    border.color: AppTheme.infoNoteBorder

    Icon {
        id: icon
        name: note.iconName
        size: AppTheme.iconMd
        color: AppTheme.infoNoteIcon
        x: AppTheme.spaceLg
        y: AppTheme.spaceLg
    }
    AppText {
        id: label
        anchors.left: icon.right
        anchors.leftMargin: AppTheme.spaceMd
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceLg
        y: AppTheme.spaceLg
        wrapMode: Text.Wrap
        text: note.text
        color: AppTheme.infoNoteText
    }
}

import QtQuick
import Corvanta

// The frame of a bottom sheet: full width, rounded at the top, a grab handle, an optional
// title, then the content one child under the other, centred at a readable width.
Rectangle {
    id: sheet

    property string title: ""
    property int contentWidth: Math.min(width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
    default property alias content: body.data

    implicitWidth: AppTheme.contentMaxWidth
    implicitHeight: column.implicitHeight + AppTheme.spaceLg + AppTheme.spaceXl
    radius: AppTheme.radiusLg
    color: AppTheme.card

    // Square corners at the bottom edge.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: sheet.radius
        color: sheet.color
    }
    Column {
        id: column
        y: AppTheme.spaceSm
        anchors.horizontalCenter: parent.horizontalCenter
        width: sheet.contentWidth
        spacing: AppTheme.spaceLg

        Rectangle {
            objectName: "sheetHandle"
            width: AppTheme.touchTargetMin
            height: AppTheme.spaceXs / 2 + 2
            radius: height / 2
            color: AppTheme.outline
            anchors.horizontalCenter: parent.horizontalCenter
        }
        AppText {
            visible: text.length > 0
            text: sheet.title
            textStyle: "title"
            color: AppTheme.onSurface
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
        }
        Column {
            id: body
            width: parent.width
            spacing: AppTheme.spaceLg
        }
    }
}

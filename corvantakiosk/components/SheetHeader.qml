import QtQuick
import Kiosk.Platform
import Corvanta

// The head of a sheet or dialog: a title, an optional second line and the close button; a
// close button that comes first (a side panel) and actions at the end go in by property.
// Closing closes the top dialog unless `closeHandled` is set, when only `closeClicked` is sent.
Item {
    id: header

    property string title: ""
    property string subtitle: ""
    property string titleStyle: "title"
    property string titleObjectName: "sheetTitle"
    property string subtitleObjectName: "sheetSubtitle"
    property string closeObjectName: "sheetClose"
    property bool closeFirst: false
    property bool closeHandled: false
    // A title that does not fit is left out instead of cut (the sheet shows it in full below).
    property bool titleHidesWhenCut: false
    // Extra controls at the end, before a close button that comes last.
    default property alias actions: actionRow.data
    signal closeClicked()

    implicitWidth: titles.implicitWidth + close.width + AppTheme.spaceSm
    implicitHeight: Math.max(titles.implicitHeight, close.height, actionRow.implicitHeight)

    IconButton {
        id: close
        objectName: header.closeObjectName
        anchors.verticalCenter: parent.verticalCenter
        x: header.closeFirst ? 0 : header.width - width
        iconName: "close"
        iconColor: AppTheme.mutedText
        onClicked: {
            header.closeClicked()
            if (!header.closeHandled)
                Platform.notices.closeTop()
        }
    }
    Column {
        id: titles
        anchors.verticalCenter: parent.verticalCenter
        x: header.closeFirst ? close.width + AppTheme.spaceSm : 0
        width: actionRow.x - x - AppTheme.spaceSm

        AppText {
            objectName: header.titleObjectName
            visible: text.length > 0
            width: parent.width
            text: header.title
            textStyle: header.titleStyle
            color: AppTheme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
            opacity: header.titleHidesWhenCut && truncated ? 0 : 1
        }
        AppText {
            objectName: header.subtitleObjectName
            visible: text.length > 0
            width: parent.width
            text: header.subtitle
            textStyle: "label"
            color: AppTheme.mutedText
            elide: Text.ElideRight
        }
    }
    Row {
        id: actionRow
        anchors.verticalCenter: parent.verticalCenter
        x: (header.closeFirst ? header.width : close.x - AppTheme.spaceSm) - implicitWidth
        spacing: AppTheme.spaceSm
    }
}

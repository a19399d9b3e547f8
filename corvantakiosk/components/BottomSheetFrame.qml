import QtQuick
import Corvanta

// The frame of a bottom sheet: full width, rounded at the top, a grab handle, an optional
// title, then the content one child under the other, centred at `contentWidth`. A sheet of a
// fixed height lays one child of `bodyHeight` and anchors its parts inside it. With
// `resizable`, dragging the handle reports `handleDragged` (the upward distance) so the sheet
// can grow or shrink.
Rectangle {
    id: sheet

    property string title: ""
    property int contentWidth: Math.min(width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
    property bool resizable: false
    // The room under the handle (and title) down to the bottom padding.
    readonly property real bodyHeight: height - column.y - body.y - AppTheme.spaceLg
    default property alias content: body.data
    signal handleDragStarted()
    signal handleDragged(real upward)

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
            height: AppTheme.sheetHandleHeight
            radius: height / 2
            color: AppTheme.outline
            anchors.horizontalCenter: parent.horizontalCenter

            DragHandler {
                enabled: sheet.resizable
                target: null
                xAxis.enabled: false
                onActiveChanged: if (active) sheet.handleDragStarted()
                onTranslationChanged: sheet.handleDragged(-translation.y)
            }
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

import QtQuick
import Corvanta

// The frame of every dialog: a rounded card surface with an optional icon (or any item in the
// icon's place) and title at the top, then the content, one child under the other. On a window
// too small for it the whole frame shrinks to fit, so every control stays reachable.
Item {
    id: frame

    property string iconName: ""
    property color iconColor: AppTheme.primary
    property string title: ""
    property string titleFamily: AppTheme.displayFont
    property int contentWidth: AppTheme.dialogMinWidth
    property int padding: AppTheme.spaceXl
    property alias titleItem: titleText
    property alias headerRow: titleRow
    default property alias content: body.data

    readonly property real fit: {
        const w = (AppTheme.windowWidth - 2 * AppTheme.spaceMd) / surface.width
        const h = (AppTheme.windowHeight - 2 * AppTheme.spaceMd) / surface.height
        return Math.max(0.3, Math.min(1, w, h))
    }

    implicitWidth: surface.width * fit
    implicitHeight: surface.height * fit

    Rectangle {
        id: surface
        width: frame.contentWidth + 2 * frame.padding
        height: column.implicitHeight + 2 * frame.padding
        scale: frame.fit
        transformOrigin: Item.TopLeft
        radius: AppTheme.radiusLg
        color: AppTheme.card

        Column {
            id: column
            x: frame.padding
            y: frame.padding
            width: frame.contentWidth
            spacing: AppTheme.spaceLg

            Row {
                id: titleRow
                visible: frame.title.length > 0 || frame.iconName.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.spaceSm

                Icon {
                    visible: frame.iconName.length > 0
                    name: frame.iconName
                    color: frame.iconColor
                    size: AppTheme.iconLg
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    id: titleText
                    visible: text.length > 0
                    text: frame.title
                    textStyle: "title"
                    font.family: frame.titleFamily
                    color: AppTheme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Column {
                id: body
                width: parent.width
                spacing: AppTheme.spaceLg
            }
        }
    }
}

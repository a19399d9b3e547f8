pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// How the menu will show the editor's order: the strip above the products and the column
// beside them, following every change; they take no input.
Flickable {
    id: previewsRoot

    required property CategoryOrderEditor editor
    objectName: "categoryPreviews"
    clip: true
    contentHeight: previews.implicitHeight
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: previews
        width: parent.width
        spacing: AppTheme.spaceSm

        AppText {
            text: qsTr("Horizontal strip")
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
        }
        AppText {
            width: parent.width
            text: qsTr("Above the products — swipe sideways")
            textStyle: "caption"
            wrapMode: Text.WordWrap
            color: AppTheme.mutedText
        }
        ListView {
            objectName: "previewStrip"
            width: parent.width
            height: AppTheme.previewStripHeight
            orientation: ListView.Horizontal
            spacing: AppTheme.spaceXs
            clip: true
            model: previewsRoot.editor.categories
            delegate: SelectableTile {
                required property string name
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                layout: "chip"
                focusPolicy: Qt.NoFocus
                text: name
            }
        }
        Item {
            width: 1
            height: AppTheme.spaceSm
        }
        AppText {
            text: qsTr("Vertical list")
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
        }
        AppText {
            width: parent.width
            text: qsTr("Beside the products — scroll down")
            textStyle: "caption"
            wrapMode: Text.WordWrap
            color: AppTheme.mutedText
        }
        Rectangle {
            width: AppTheme.previewListWidth
            height: AppTheme.previewListHeight
            radius: AppTheme.radiusSm
            color: AppTheme.background
            border.width: AppTheme.hairline
            border.color: AppTheme.outline

            ListView {
                objectName: "previewColumn"
                anchors.fill: parent
                anchors.margins: AppTheme.spaceXs
                spacing: AppTheme.spaceXs
                clip: true
                model: previewsRoot.editor.categories
                delegate: SelectableTile {
                    required property string name
                    width: ListView.view ? ListView.view.width : 0
                    layout: "chip"
                    focusPolicy: Qt.NoFocus
                    text: name
                }
            }
        }
    }
}

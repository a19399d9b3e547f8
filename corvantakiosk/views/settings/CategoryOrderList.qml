pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The editor's reorderable list of categories: a row moves only by its handle, a touch on
// which starts the drag at once; "Move to top" lifts a row to the first place.
ListView {
    id: list

    required property CategoryOrderEditor editor
    objectName: "categoryOrderList"
    property bool dragging: false
    readonly property real pitch: AppTheme.orderRowHeight + spacing
    clip: true
    spacing: AppTheme.spaceXs
    interactive: !dragging
    boundsBehavior: Flickable.StopAtBounds
    model: list.editor.categories
    moveDisplaced: Transition {
        NumberAnimation { property: "y"; duration: AppTheme.motionFast }
    }

    delegate: Item {
        id: row
        required property int index
        required property string categoryId
        required property string name
        required property int position
        required property string rowKey

        objectName: rowKey
        width: list.width
        height: AppTheme.orderRowHeight
        z: handleArea.drag.active ? 2 : 1

        Rectangle {
            id: surface
            width: row.width
            height: row.height
            radius: AppTheme.radiusSm
            color: AppTheme.card
            border.width: handleArea.drag.active ? AppTheme.borderSelected : AppTheme.hairline
            border.color: handleArea.drag.active ? AppTheme.accentFill : AppTheme.outline

            Item {
                id: handle
                objectName: "dragHandle_" + row.categoryId
                width: AppTheme.dragHandleWidth
                height: row.height

                Icon {
                    anchors.centerIn: parent
                    name: "drag_indicator"
                    color: AppTheme.mutedText
                }
                MouseArea {
                    id: handleArea
                    anchors.fill: parent
                    preventStealing: true
                    drag.target: surface
                    drag.axis: Drag.YAxis
                    drag.threshold: 0
                    onPressed: list.dragging = true
                    onReleased: {
                        list.dragging = false
                        // The slot the row's middle was dropped in, counted before the
                        // row is taken out.
                        const middle = row.y + surface.y + row.height / 2
                        const target = Math.max(0, Math.min(list.count - 1, Math.floor(middle / list.pitch)))
                        const from = row.index
                        surface.y = 0
                        if (target !== from)
                            list.editor._onReorder(from, target > from ? target + 1 : target)
                    }
                    onCanceled: {
                        list.dragging = false
                        surface.y = 0
                    }
                }
            }
            AppText {
                id: positionText
                objectName: "orderPosition"
                anchors.left: handle.right
                anchors.verticalCenter: parent.verticalCenter
                width: AppTheme.iconLg
                text: row.position
                textStyle: "bodyStrong"
                color: AppTheme.accentText
            }
            AppText {
                anchors.left: positionText.right
                anchors.right: toTop.left
                anchors.rightMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                maximumLineCount: 1
                elide: Text.ElideRight
                color: AppTheme.onSurface
            }
            IconButton {
                id: toTop
                objectName: "moveToTop_" + row.categoryId
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: AppTheme.controlHeightSm
                height: AppTheme.controlHeightSm
                iconName: "vertical_align_top"
                iconColor: enabled ? AppTheme.accentText : AppTheme.mutedText
                enabled: row.index > 0
                ToolTip.text: qsTr("Move to top")
                ToolTip.visible: pressed
                onClicked: list.editor._moveToTop(row.index)
            }
        }
    }
}

import QtQuick
import Corvanta

// The tile of a category without a picture: its visual's gradient from the top-left to the
// bottom-right corner and its icon in white, both chosen from the name.
Item {
    id: root
    objectName: "categoryVisualTile"

    property string name: ""
    property real side: 60
    property real radius: 0
    readonly property var visual: MenuVisuals.categoryVisual(name)

    width: side
    height: side

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const fill = ctx.createLinearGradient(0, 0, width, height)
            fill.addColorStop(0, root.visual.start)
            fill.addColorStop(1, root.visual.end)
            ctx.fillStyle = fill
            const r = Math.min(root.radius, width / 2, height / 2)
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, r, r)
            ctx.fill()
        }
        Connections {
            target: root
            function onVisualChanged() { canvas.requestPaint() }
            function onRadiusChanged() { canvas.requestPaint() }
        }
    }
    Icon {
        objectName: "categoryVisualIcon"
        anchors.centerIn: parent
        name: root.visual.icon
        size: root.side * 0.52
        color: AppTheme.onPrimary
    }
}

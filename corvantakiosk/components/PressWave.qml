import QtQuick
import Corvanta

// The wave a press sends over a touch area: a band with round ends that spreads from the
// finger until it covers the area, and fades when the finger lifts. Fill the pressed area with
// it, under the area's content. Its rounding stays the area's short side, so the software
// renderer keeps one small corner picture while the band grows and paints only what changes
// (a round wave across a wide bar would need a picture as large as the wave).
Item {
    id: root

    // The MouseArea whose presses it shows.
    required property MouseArea area
    property color color: AppTheme.tapToOrderRipple

    clip: true

    Rectangle {
        id: band
        objectName: "pressWaveBand"

        // Where the press began, and how far the band spreads from there each way.
        property real originX: 0
        property real originY: 0
        property real spread: 0
        readonly property real side: Math.min(root.width, root.height)
        readonly property real reachX: Math.max(originX, root.width - originX)
        readonly property real reachY: Math.max(originY, root.height - originY)

        x: originX - width / 2
        y: originY - height / 2
        width: side + 2 * reachX * spread
        height: side + 2 * reachY * spread
        radius: side / 2
        color: root.color
        opacity: 0
    }

    NumberAnimation {
        id: spreading
        target: band
        property: "spread"
        from: 0
        to: 1
        duration: AppTheme.motionSlow
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: fading
        target: band
        property: "opacity"
        to: 0
        duration: AppTheme.motionMedium
    }

    Connections {
        target: root.area
        function onPressedChanged() {
            if (root.area.pressed) {
                const at = root.mapFromItem(root.area, root.area.mouseX, root.area.mouseY)
                fading.stop()
                band.originX = at.x
                band.originY = at.y
                band.opacity = 1
                spreading.restart()
            } else {
                fading.restart()
            }
        }
    }
}

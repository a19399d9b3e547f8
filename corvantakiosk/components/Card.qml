import QtQuick
import Corvanta

// A rounded surface with a light shadow that groups content. Its children are laid inside the
// padding; the card is as high as they need unless a height is set. With `tappable` it reacts
// to touch and emits `clicked`.
Rectangle {
    id: card

    property int padding: AppTheme.spaceLg
    property bool tappable: false
    property bool elevated: true
    default property alias content: body.data

    signal clicked()

    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding
    radius: AppTheme.radiusMd
    color: AppTheme.card
    border.width: 1
    border.color: AppTheme.divider

    // The shadow, below the card's own surface.
    Rectangle {
        z: -1
        visible: card.elevated
        anchors.fill: parent
        anchors.topMargin: 2 * AppTheme.elevationCard
        anchors.bottomMargin: -2 * AppTheme.elevationCard
        radius: card.radius
        color: AppTheme.divider
        opacity: 0.8
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: card.padding
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        visible: area.pressed
        color: AppTheme.pressedOverlay
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: card.tappable
        onClicked: card.clicked()
    }
}

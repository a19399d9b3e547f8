import QtQuick
import Corvanta

// Over the bottom of a sheet's list while more of it lies below: a fade into the sheet's
// colour and a round arrow that scrolls on by most of a page, so that a customer sees that
// the choices go on.
Item {
    id: hint
    objectName: "sheetScrollHint"

    required property Flickable flickable
    property color surface: AppTheme.surface
    readonly property bool more: flickable.contentHeight - flickable.contentY - flickable.height > 1

    anchors.left: flickable.left
    anchors.right: flickable.right
    anchors.bottom: flickable.bottom
    height: AppTheme.touchTarget * 1.5
    visible: more

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(hint.surface.r, hint.surface.g, hint.surface.b, 0) }
            GradientStop { position: 0.7; color: hint.surface }
        }
    }
    // A button, so that it takes the tap: the option under it stays as it was.
    IconButton {
        objectName: "sheetScrollMore"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        fill: AppTheme.card
        frame: AppTheme.outline
        iconName: "keyboard_arrow_down"
        iconColor: AppTheme.accentText
        onClicked: {
            const f = hint.flickable
            scroll.to = Math.min(f.contentHeight - f.height, f.contentY + f.height * 0.8)
            scroll.restart()
        }
    }
    NumberAnimation {
        id: scroll
        target: hint.flickable
        property: "contentY"
        duration: AppTheme.motionMedium
        easing.type: Easing.OutCubic
    }
}

import QtQuick

// The sign for a picture that cannot be read: a frame crossed out, 48 units, white at 54%.
Item {
    objectName: "unsupportedImageIcon"
    width: 48
    height: 48
    readonly property color tint: Qt.rgba(1, 1, 1, 0.54)

    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 32
        radius: 3
        color: "transparent"
        border.width: 3
        border.color: parent.tint
    }
    Rectangle {
        anchors.centerIn: parent
        width: 54
        height: 3
        rotation: -45
        color: parent.tint
    }
}

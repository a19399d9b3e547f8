import QtQuick
import Corvanta

// A cart line's picture, a small square with rounded corners: a plain light-grey square while it
// loads, and a light-grey square with the dish sign when it cannot be loaded.
Rectangle {
    id: root

    property string source: ""
    readonly property bool failed: picture.status === Image.Error

    width: AppTheme.tileSm
    height: AppTheme.tileSm
    radius: AppTheme.radiusSm
    color: AppTheme.menuPlaceholder
    clip: true

    Image {
        id: picture
        objectName: "lineThumbImage"
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        // Decoded at twice its size, sharp on a dense screen.
        sourceSize.width: 2 * root.width
        visible: status === Image.Ready
    }
    Icon {
        objectName: "lineThumbFailed"
        visible: root.failed
        anchors.centerIn: parent
        name: "restaurant_menu"
        size: AppTheme.iconMd
        color: AppTheme.mutedText
    }
}

import QtQuick
import Corvanta

// A cart line's picture, 56 by 56 with rounded corners: a plain light-grey square while it
// loads, and a light-grey square with the dish sign when it cannot be loaded.
Rectangle {
    id: root

    property string source: ""
    readonly property bool failed: picture.status === Image.Error

    width: 56
    height: 56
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
        sourceSize.width: 112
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

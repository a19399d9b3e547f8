import QtQuick
import Corvanta

// A product's picture, cropped to fill: a placeholder with the dish sign while there is none
// or it loads, the picture once loaded (faded in), and the bundled platter when it cannot be
// loaded. `failed` is sent once per address that could not be loaded.
Item {
    id: root

    property string source: ""
    property real radius: 0
    // The fallback when the picture cannot be loaded (a bundled asset's address).
    property url fallback: MenuVisuals.asset("images/platter.png")
    readonly property bool ready: picture.status === Image.Ready
    signal failed(string address)

    clip: true

    Rectangle {
        objectName: "picturePlaceholder"
        anchors.fill: parent
        radius: root.radius
        color: AppTheme.menuPlaceholder
        visible: !root.ready
        Icon {
            anchors.centerIn: parent
            name: "restaurant_menu"
            // Never below the smallest sign, small thumbnails included.
            size: Math.max(AppTheme.iconSm, Math.min(AppTheme.iconXl, root.height * 0.3))
            color: AppTheme.mutedText
            visible: root.source.length === 0 || picture.status === Image.Loading
        }
    }
    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        visible: root.source.length > 0
        source: root.source
        asynchronous: true
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.ceil(root.width)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: AppTheme.motionFast } }
        onStatusChanged: if (status === Image.Error) root.failed(String(source))
    }
    Image {
        objectName: "pictureFallback"
        anchors.fill: parent
        visible: picture.status === Image.Error
        source: visible ? root.fallback : ""
        fillMode: Image.PreserveAspectCrop
    }
}

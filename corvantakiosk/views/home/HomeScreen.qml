import QtQuick
import Corvanta

// The attract screen shown between orders: the outlet's banner media above the full-width
// "Tap to Order" bar. Three quick taps on the media open the staff PIN dialog.
Rectangle {
    id: root
    objectName: "HomeScreen"
    color: AppTheme.attractBackground

    // Taps counted towards the staff gesture.
    property int tapCount: 0
    readonly property var settings: SettingsController

    AttractController {
        id: attract
    }

    // The media shown, chosen afresh whenever a banner setting changes: "video",
    // "slideshow" or "builtIn".
    readonly property string mediaKind: {
        if (!settings)
            return "builtIn"
        if (settings.bannerType === "video" && settings.bannerVideo.length > 0)
            return "video"
        if (settings.bannerType === "slideshow" && settings.bannerImages.length > 0)
            return "slideshow"
        return "builtIn"
    }

    function handleTap() {
        tapResetTimer.stop()
        tapCount += 1
        if (tapCount < 3) {
            tapResetTimer.restart()
            return
        }
        tapCount = 0
        if (PinEntryController)
            PinEntryController.openDialog()
    }

    Timer {
        id: tapResetTimer
        interval: HomeScreenSupport.tapWindowMs
        repeat: false
        onTriggered: root.tapCount = 0
    }

    Item {
        id: mediaArea
        objectName: "mediaArea"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: orderBar.top
        clip: true

        Loader {
            id: media
            objectName: "media"
            anchors.fill: parent
            sourceComponent: root.mediaKind === "video" ? videoMedia
                : root.mediaKind === "slideshow" ? slideshowMedia : builtInMedia
            // The built-in banner, a full-screen picture, is let go while the page waits under
            // another, where nobody sees it.
            active: root.visible || root.mediaKind !== "builtIn"
        }

        MouseArea {
            objectName: "staffTapArea"
            anchors.fill: parent
            onClicked: root.handleTap()
        }
    }

    // The player is read by its file name, so that the media framework is loaded only where
    // an outlet shows a video, not at every start; it is read off this thread, so the screen's
    // frame does not wait for it.
    Component {
        id: videoMedia
        Loader {
            asynchronous: true
            source: Qt.resolvedUrl("EnhancedVideoPlayer.qml")
            onLoaded: item.videoPath = Qt.binding(
                () => SettingsController ? SettingsController.bannerVideo : "")
        }
    }

    Component {
        id: slideshowMedia
        EnhancedImageSlideshow {
            images: SettingsController ? SettingsController.bannerImages : []
            slideDuration: SettingsController ? SettingsController.slideDuration : 5
        }
    }

    Component {
        id: builtInMedia
        Item {
            objectName: "builtInBanner"
            Image {
                objectName: "builtInBannerImage"
                anchors.fill: parent
                // The drawing for the screen's orientation, at the screen's full size.
                source: HomeScreenSupport.builtInBannerFor(width, height)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                anchors.fill: parent
                color: AppTheme.bannerShade
            }
        }
    }

    Rectangle {
        id: orderBar
        objectName: "tapToOrderBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.height / 10
        color: AppTheme.tapToOrderBackground
        clip: true

        PressWave {
            objectName: "tapRipple"
            anchors.fill: parent
            area: orderArea
        }

        Text {
            objectName: "tapToOrderText"
            anchors.centerIn: parent
            text: qsTr("Tap to Order")
            color: AppTheme.tapToOrderText
            font.family: AppTheme.tapToOrderFont
            font.pointSize: AppTheme.tapToOrderPointSize
        }

        MouseArea {
            id: orderArea
            objectName: "tapToOrderArea"
            anchors.fill: parent
            onClicked: attract.startOrder()
        }
    }
}

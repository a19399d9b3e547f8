import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtMultimedia
import Corvanta

// The banner video: a real player for the file, started and looped once it has loaded. Its
// picture is not drawn: the item shows a spinner while the video plays and an error sign when
// the file cannot be played. Nothing is retried until the item is made anew.
Item {
    id: videoItem
    objectName: "videoPlayer"

    property string videoPath: ""
    property bool hasError: false
    property bool _alive: true
    readonly property alias player: controller

    function fail() {
        if (_alive)
            hasError = true
    }

    MediaPlayer {
        id: controller
        objectName: "videoController"
        loops: MediaPlayer.Infinite
        audioOutput: null
        onErrorOccurred: videoItem.fail()
        onMediaStatusChanged: {
            if (!videoItem._alive)
                return
            if (mediaStatus === MediaPlayer.InvalidMedia)
                videoItem.fail()
            else if (mediaStatus === MediaPlayer.LoadedMedia && playbackState !== MediaPlayer.PlayingState)
                play()
        }
    }

    Component.onCompleted: {
        if (videoPath.length === 0) {
            fail()
            return
        }
        controller.source = HomeScreenSupport.fileUrl(videoPath)
        controller.play()
    }
    Component.onDestruction: {
        _alive = false
        controller.stop()
    }

    BusyIndicator {
        objectName: "videoSpinner"
        anchors.centerIn: parent
        visible: !videoItem.hasError
        running: visible
        Material.accent: AppTheme.mediaSpinner
    }

    // A red error outline, 48 units.
    Icon {
        objectName: "videoErrorIcon"
        anchors.centerIn: parent
        name: "error_outline"
        size: AppTheme.mediaSignSize
        color: AppTheme.videoError
        visible: videoItem.hasError
    }
}

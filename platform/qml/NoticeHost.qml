import QtQuick
import QtQuick.Controls
import Kiosk.Platform

// Shows the notice service's current notice as a banner at the top or the bottom of the
// screen. The service times each notice and moves on to the next one in its queue; a tap
// dismisses the banner early. The ground tells the notice's kind: information blue, success
// green, warning orange, error red.
Item {
    id: root
    objectName: "noticeHost"
    anchors.fill: parent
    z: 1000

    property color background: "#323232"
    property color infoBackground: "#1e88e5"
    property color successBackground: "#2e7d32"
    // Dark enough for white text at 4.5:1 or more.
    property color warningBackground: "#b34700"
    property color errorBackground: "#c62828"
    readonly property string kind: Platform.notices.noticeKind
    property color foreground: "white"
    property int margin: 24
    // The kiosk's smallest customer text is 20 px; the title reads a step larger.
    property int titlePixelSize: 24
    property int messagePixelSize: 20

    readonly property bool showing: Platform.notices.noticeVisible

    Rectangle {
        id: banner
        objectName: "noticeBanner"
        visible: opacity > 0
        opacity: root.showing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        width: Math.min(root.width - 2 * root.margin, 720)
        height: content.implicitHeight + 32
        anchors.horizontalCenter: parent.horizontalCenter
        y: Platform.notices.noticeAtTop ? root.margin : root.height - height - root.margin
        radius: 8
        color: root.kind === "info" ? root.infoBackground
             : root.kind === "success" ? root.successBackground
             : root.kind === "warning" ? root.warningBackground
             : root.kind === "error" ? root.errorBackground
             : root.background

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 16
            spacing: 4

            Text {
                objectName: "noticeTitle"
                width: parent.width
                text: Platform.notices.noticeTitle
                visible: text.length > 0
                color: root.foreground
                font.bold: true
                font.pixelSize: root.titlePixelSize
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "noticeMessage"
                width: parent.width
                text: Platform.notices.noticeMessage
                visible: text.length > 0
                color: root.foreground
                font.pixelSize: root.messagePixelSize
                wrapMode: Text.Wrap
            }
        }

        TapHandler {
            onTapped: Platform.notices.noticeFinished()
        }
    }
}

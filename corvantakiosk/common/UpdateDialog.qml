import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kiosk.Platform

// Every dialog of the updater, chosen by `kind`: "loading", "offer", "upToDate",
// "downloading", "install", "installing" and "error". Buttons close it through the notice
// service with their answer ("update", "install"); "Later" and "OK" close it with none.
Rectangle {
    id: root
    objectName: "updateDialog"

    property string kind: "loading"
    property string version: ""
    property string message: ""
    // The updater, whose progress the downloading dialog follows.
    property var updater: null

    readonly property color primary: "#FF6F00"
    readonly property bool busy: kind === "loading" || kind === "installing"
    readonly property real fraction: updater ? updater.progress : 0

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48
    radius: 16
    color: "white"

    function close(answer) {
        Platform.notices.closeTop(answer === undefined ? null : answer)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        BusyIndicator {
            visible: root.busy
            running: root.busy
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            visible: !root.busy
            text: root.kind === "error" ? "\u26A0" : root.kind === "upToDate" ? "\u2714" : "\u21BB"
            color: root.kind === "error" ? "#D32F2F" : root.primary
            font.pixelSize: 40
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "updateDialogTitle"
            font.family: "Quicksand"
            font.pixelSize: 22
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
            text: ({
                loading: "Loading Release Notes...",
                offer: "Update Available",
                upToDate: "You're up to date!",
                downloading: "Downloading Update",
                install: "Install Update",
                installing: "Installing Update",
                error: "Update Failed"
            })[root.kind] || ""
        }
        Label {
            objectName: "updateDialogText"
            font.family: "Quicksand"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            visible: text.length > 0
            text: ({
                offer: "Version " + root.version,
                upToDate: "You're running the latest version of Corvanta POS.",
                downloading: "Please wait while the update is being downloaded...",
                install: "The update has been downloaded. Would you like to install it now?",
                installing: "The installer is running. This app will close automatically when installation completes. The updated version will launch when ready.",
                error: root.message
            })[root.kind] || ""
        }
        ScrollView {
            visible: root.kind === "offer"
            Layout.fillWidth: true
            Layout.maximumHeight: 250
            Label {
                font.family: "Quicksand"
                wrapMode: Text.Wrap
                text: "What's New:\n• Improved auto-update behavior to reduce prompts\n• UI enhancements in the dashboard\n• Minor bug fixes and performance improvements"
            }
        }
        Label {
            visible: root.kind === "install"
            font.family: "Quicksand"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            text: "\u2139 The application will restart after the update."
        }
        Rectangle {
            visible: root.kind === "downloading"
            Layout.alignment: Qt.AlignHCenter
            width: 300
            height: 12
            radius: 6
            color: "#EEEEEE"
            Rectangle {
                objectName: "updateProgressBar"
                height: parent.height
                radius: 6
                color: root.primary
                width: 300 * Math.max(0, Math.min(1, root.fraction))
                Behavior on width { NumberAnimation { duration: 300 } }
            }
        }
        Label {
            objectName: "updateProgressText"
            visible: root.kind === "downloading"
            Layout.alignment: Qt.AlignHCenter
            text: Math.floor(root.fraction * 100) + "%"
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "updateLaterButton"
                visible: root.kind === "offer" || root.kind === "install"
                text: "Later"
                onClicked: root.close()
            }
            Button {
                objectName: "updateAcceptButton"
                visible: root.kind === "offer" || root.kind === "install"
                text: root.kind === "offer" ? "\u2B07 Update Now" : "\u2714 Install"
                palette.button: root.primary
                onClicked: root.close(root.kind === "offer" ? "update" : "install")
            }
            Button {
                objectName: "updateOkButton"
                visible: root.kind === "upToDate" || root.kind === "error"
                text: "OK"
                onClicked: root.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiosk.Platform
import Corvanta

// Every dialog of the updater, chosen by `kind`: "loading", "offer", "upToDate",
// "downloading", "install", "installing" and "error". Buttons close it through the notice
// service with their answer ("update", "install"); "Later" and "OK" close it with none.
DialogFrame {
    id: root
    objectName: "updateDialog"

    property string kind: "loading"
    property string version: ""
    property string message: ""
    // The updater, whose progress the downloading dialog follows.
    property var updater: null

    readonly property bool busy: kind === "loading" || kind === "installing"
    readonly property real fraction: updater ? updater.progress : 0

    function close(answer) {
        Platform.notices.closeTop(answer === undefined ? null : answer)
    }

    titleFamily: AppTheme.displayFont

    BusyIndicator {
        visible: root.busy
        running: root.busy
        width: AppTheme.iconLg * 1.5
        height: width
        Material.accent: AppTheme.primary
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Icon {
        visible: !root.busy
        name: root.kind === "error" ? "error_outline" : root.kind === "upToDate" ? "check_circle"
            : root.kind === "downloading" ? "download" : "system_update"
        color: root.kind === "error" ? AppTheme.error : AppTheme.primary
        size: AppTheme.iconLg * 1.5
        anchors.horizontalCenter: parent.horizontalCenter
    }
    AppText {
        objectName: "updateDialogTitle"
        font.family: AppTheme.displayFont
        textStyle: "title"
        color: AppTheme.onSurface
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: ({
            loading: qsTr("Loading Release Notes..."),
            offer: qsTr("Update Available"),
            upToDate: qsTr("You're up to date!"),
            downloading: qsTr("Downloading Update"),
            install: qsTr("Install Update"),
            installing: qsTr("Installing Update"),
            error: qsTr("Update Failed")
        })[root.kind] || ""
    }
    AppText {
        objectName: "updateDialogText"
        font.family: AppTheme.displayFont
        color: AppTheme.onSurface
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        width: parent.width
        visible: text.length > 0
        text: ({
            offer: qsTr("Version ") + root.version,
            upToDate: qsTr("You're running the latest version of Corvanta POS."),
            downloading: qsTr("Please wait while the update is being downloaded..."),
            install: qsTr("The update has been downloaded. Would you like to install it now?"),
            installing: qsTr("The installer is running. This app will close automatically when installation completes. The updated version will launch when ready."),
            error: root.message
        })[root.kind] || ""
    }
    ScrollView {
        visible: root.kind === "offer"
        width: parent.width
        height: Math.min(notes.implicitHeight, AppTheme.updateNotesMaxHeight)
        AppText {
            id: notes
            width: root.contentWidth
            font.family: AppTheme.displayFont
            color: AppTheme.onSurface
            wrapMode: Text.Wrap
            text: qsTr("What's New:") + "\n" + qsTr("• Improved auto-update behavior to reduce prompts") + "\n"
                + qsTr("• UI enhancements in the dashboard") + "\n"
                + qsTr("• Minor bug fixes and performance improvements")
        }
    }
    InfoNote {
        visible: root.kind === "install"
        width: parent.width
        textItem.font.family: AppTheme.displayFont
        text: qsTr("The application will restart after the update.")
    }
    Rectangle {
        visible: root.kind === "downloading"
        anchors.horizontalCenter: parent.horizontalCenter
        width: AppTheme.updateProgressWidth
        height: AppTheme.updateProgressHeight
        radius: height / 2
        color: AppTheme.surface
        border.width: 1
        border.color: AppTheme.divider

        Rectangle {
            objectName: "updateProgressBar"
            height: parent.height
            radius: parent.radius
            color: AppTheme.primary
            width: AppTheme.updateProgressWidth * Math.max(0, Math.min(1, root.fraction))
            Behavior on width { NumberAnimation { duration: 300 } }
        }
    }
    AppText {
        objectName: "updateProgressText"
        visible: root.kind === "downloading"
        anchors.horizontalCenter: parent.horizontalCenter
        textStyle: "bodyStrong"
        color: AppTheme.onSurface
        text: Math.floor(root.fraction * 100) + "%"
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: AppTheme.spaceMd
        visible: !root.busy && root.kind !== "downloading"

        SecondaryButton {
            objectName: "updateLaterButton"
            visible: root.kind === "offer" || root.kind === "install"
            text: qsTr("Later")
            onClicked: root.close()
        }
        PrimaryButton {
            objectName: "updateAcceptButton"
            visible: root.kind === "offer" || root.kind === "install"
            text: root.kind === "offer" ? qsTr("Update Now") : qsTr("Install")
            iconName: root.kind === "offer" ? "download" : "check"
            onClicked: root.close(root.kind === "offer" ? "update" : "install")
        }
        PrimaryButton {
            objectName: "updateOkButton"
            visible: root.kind === "upToDate" || root.kind === "error"
            text: qsTr("OK")
            onClicked: root.close()
        }
    }
}

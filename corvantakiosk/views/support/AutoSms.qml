import QtQuick
import Corvanta

// Reading one-time codes from SMS is not offered on this device.
Rectangle {
    objectName: "AutoSms"
    color: AppTheme.background

    // The title bar: the title on the accent fill.
    Rectangle {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: AppTheme.headerHeight
        color: AppTheme.accentFill

        AppText {
            text: qsTr("SMS Autofill")
            textStyle: "title"
            color: AppTheme.onAccentFill
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceXl
        }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: titleBar.height / 2
        width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
        spacing: AppTheme.spaceLg

        Icon {
            name: "sms_failed"
            size: AppTheme.offlineIconSize
            color: AppTheme.offlineIcon
            anchors.horizontalCenter: parent.horizontalCenter
        }
        AppText {
            objectName: "autoSmsText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("SMS autofill is not available on this device.")
            textStyle: "bodyLarge"
        }
    }
}

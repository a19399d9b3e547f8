import QtQuick
import Corvanta

// Reading one-time codes from SMS is not offered on this device.
Rectangle {
    objectName: "AutoSms"
    color: AppTheme.background

    Rectangle {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        color: AppTheme.primary
        Text {
            text: "SMS Autofill"
            color: AppTheme.onPrimary
            font.pixelSize: 20
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
        }
    }

    Text {
        objectName: "autoSmsText"
        anchors.centerIn: parent
        text: "SMS autofill is not available on this device."
        font.pixelSize: 16
        color: AppTheme.onBackground
    }
}

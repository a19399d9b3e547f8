import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The first screen: the logo turning over while the start-up sequence brings the kiosk's data
// up to date, with a line saying what it is doing. No controls.
Rectangle {
    id: screen
    objectName: "SplashScreen"
    color: AppTheme.background

    SplashController {
        id: controller
    }

    Component.onCompleted: controller.start()

    Column {
        anchors.centerIn: parent
        spacing: 24

        // The kiosk's own artwork: a ring drawn around the wordmark, breathing and turning
        // for as long as the screen is shown.
        Item {
            id: logo
            objectName: "splashLogo"
            width: 240
            height: 240
            anchors.horizontalCenter: parent.horizontalCenter

            Rectangle {
                id: ring
                anchors.centerIn: parent
                width: 200
                height: 200
                radius: width / 2
                color: "transparent"
                border.width: 10
                border.color: AppTheme.primary

                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    color: AppTheme.secondary
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -9
                }

                RotationAnimation on rotation {
                    from: 0
                    to: 360
                    duration: 2400
                    loops: Animation.Infinite
                    running: screen.visible
                }
            }

            Text {
                id: wordmark
                anchors.centerIn: parent
                text: "Corvanta"
                font.family: AppTheme.displayFont
                font.pixelSize: 34
                font.bold: true
                color: AppTheme.primary

                SequentialAnimation on scale {
                    loops: Animation.Infinite
                    running: screen.visible
                    NumberAnimation { from: 0.92; to: 1.06; duration: 1200; easing.type: Easing.InOutQuad }
                    NumberAnimation { from: 1.06; to: 0.92; duration: 1200; easing.type: Easing.InOutQuad }
                }
            }
        }

        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter

            BusyIndicator {
                width: 24
                height: 24
                running: true
                Material.accent: AppTheme.primary
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                objectName: "splashStatus"
                text: controller.status
                font.family: AppTheme.displayFont
                font.pixelSize: 16
                color: AppTheme.onBackground
                opacity: 0.7
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // "Failed to initialize app: ...": on a red band at the bottom, while the controller shows it.
    Rectangle {
        objectName: "initErrorBanner"
        visible: controller.errorVisible
        color: "#D32F2F"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: errorText.implicitHeight + 24
        radius: 8

        Text {
            id: errorText
            objectName: "initErrorText"
            text: controller.errorMessage
            color: "white"
            wrapMode: Text.Wrap
            font.pixelSize: 15
            anchors.fill: parent
            anchors.margins: 12
            verticalAlignment: Text.AlignVCenter
        }
    }
}

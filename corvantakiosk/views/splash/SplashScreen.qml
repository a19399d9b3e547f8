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
        spacing: AppTheme.spaceLg

        // The kiosk's own artwork: a ring drawn around the wordmark, breathing and turning
        // for as long as the screen is shown.
        Item {
            id: logo
            objectName: "splashLogo"
            width: AppTheme.splashLogoSize
            height: AppTheme.splashLogoSize
            anchors.horizontalCenter: parent.horizontalCenter

            Rectangle {
                id: ring
                anchors.centerIn: parent
                width: logo.width * 5 / 6
                height: width
                radius: width / 2
                color: "transparent"
                border.width: width / 20
                border.color: AppTheme.primary

                Rectangle {
                    width: ring.border.width * 2.8
                    height: width
                    radius: width / 2
                    color: AppTheme.secondary
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: (ring.border.width - height) / 2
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
                text: qsTr("Corvanta")
                font.family: AppTheme.displayFont
                font.pixelSize: AppTheme.textTitle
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
            spacing: AppTheme.spaceSm
            anchors.horizontalCenter: parent.horizontalCenter

            BusyIndicator {
                width: AppTheme.iconMd
                height: AppTheme.iconMd
                running: true
                Material.accent: AppTheme.primary
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                objectName: "splashStatus"
                text: controller.status
                font.family: AppTheme.displayFont
                font.pixelSize: AppTheme.textBody
                color: AppTheme.onBackground
                opacity: AppTheme.splashStatusOpacity
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // "Failed to initialize app: ...": on a red band at the bottom, while the controller shows it.
    Rectangle {
        objectName: "initErrorBanner"
        visible: controller.errorVisible
        color: AppTheme.alertBanner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceMd
        height: errorText.implicitHeight + 2 * AppTheme.spaceMd
        radius: AppTheme.radiusSm

        Text {
            id: errorText
            objectName: "initErrorText"
            text: controller.errorMessage
            color: AppTheme.onAlertBanner
            wrapMode: Text.Wrap
            font.family: AppTheme.bodyFont
            font.pixelSize: AppTheme.textBody
            anchors.fill: parent
            anchors.margins: AppTheme.spaceMd
            verticalAlignment: Text.AlignVCenter
        }
    }
}

import QtQuick
import Corvanta

// Shown while the kiosk has no internet connection; the internet-status service takes it away
// when the connection returns. Nothing here reacts to touch.
Rectangle {
    objectName: "InternetStatusScreen"
    color: AppTheme.background

    SupportContacts {
        id: contacts
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            // A broken link standing for the lost connection.
            text: "\u26D3"
            font.pixelSize: 80
            color: "grey"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            text: "No Internet Connection"
            font.pixelSize: 26
            font.bold: true
            color: AppTheme.onBackground
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            text: "Please check your internet connection and try again"
            font.pixelSize: 16
            color: "grey"
            horizontalAlignment: Text.AlignHCenter
            anchors.horizontalCenter: parent.horizontalCenter
        }

        // The support contacts of the region.
        Rectangle {
            objectName: "supportContactsBox"
            width: 400
            height: contactColumn.implicitHeight + 32
            radius: 12
            color: Qt.rgba(1, 0.76, 0.03, 0.08)
            border.color: Qt.rgba(1, 0.76, 0.03, 0.4)
            anchors.horizontalCenter: parent.horizontalCenter

            Column {
                id: contactColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                Text {
                    text: "For support and assistance, please contact:"
                    font.pixelSize: 14
                    color: AppTheme.onBackground
                }
                Row {
                    spacing: 10
                    Text { text: "\u260E"; color: "#FFB300"; font.pixelSize: 18 }
                    Text {
                        objectName: "supportPhoneText"
                        text: contacts.supportPhone
                        font.pixelSize: 15
                        color: AppTheme.onBackground
                    }
                }
                Row {
                    spacing: 10
                    Text { text: "\u2709"; color: "#FFB300"; font.pixelSize: 18 }
                    Text {
                        objectName: "supportEmailText"
                        text: contacts.supportEmail
                        font.pixelSize: 15
                        color: AppTheme.onBackground
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Kiosk.Platform
import Corvanta

// The kiosk speaks English (United States) only: the page offers that one language and says
// that more are planned. Choosing it changes nothing outside the page.
Rectangle {
    id: screen
    objectName: "LanguageScreen"
    color: AppTheme.background

    property string selectedLanguage: "English"

    // Header: back to the attract screen, and the title.
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64

        ToolButton {
            objectName: "languageBackButton"
            text: "\u2190"
            font.pixelSize: 24
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: {
                if (Platform.navigator.currentRoute !== "/home")
                    Platform.navigator.replaceNamed("/home")
            }
        }
        Text {
            text: "Language"
            font.pixelSize: 22
            font.bold: true
            color: AppTheme.onBackground
            anchors.centerIn: parent
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Qt.rgba(0, 0, 0, 0.12)
        }
    }

    Column {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 20

        Text {
            text: "Choose your preferred language for the app interface and content."
            font.pixelSize: 15
            color: AppTheme.onBackground
            wrapMode: Text.Wrap
            width: parent.width
        }

        Rectangle {
            id: languageCard
            objectName: "languageCard"
            width: parent.width
            height: 76
            radius: 12
            color: AppTheme.surface
            border.color: Qt.rgba(0, 0, 0, 0.1)

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16
                Text {
                    text: "\u2637"
                    font.pixelSize: 26
                    color: AppTheme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "English"
                        font.pixelSize: 17
                        font.bold: true
                        color: AppTheme.onSurface
                    }
                    Text {
                        text: "English (United States)"
                        font.pixelSize: 13
                        color: "grey"
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.selectedLanguage = englishRadio.value
            }
            RadioButton {
                id: englishRadio
                objectName: "englishRadio"
                readonly property string value: "English"
                checked: screen.selectedLanguage === value
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                onClicked: screen.selectedLanguage = value
            }
        }

        Rectangle {
            objectName: "languageInfoNote"
            width: parent.width
            height: note.implicitHeight + 32
            radius: 10
            color: "#FFF3E0"
            border.color: "#FFCC80"
            Row {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Text {
                    text: "\u2139"
                    font.pixelSize: 20
                    color: "#EF6C00"
                }
                Text {
                    id: note
                    objectName: "languageInfoText"
                    width: parent.width - 40
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: "#5D4037"
                    text: "Currently, our platform supports English only. We are working on introducing additional language options in future updates to enrich your experience."
                }
            }
        }
    }
}

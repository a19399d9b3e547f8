import QtQuick
import QtQuick.Controls
import Corvanta

// Which version of the kiosk runs and who supplies it.
Rectangle {
    id: screen
    objectName: "AboutApplicationScreen"
    color: "#F5F5F5"

    AboutApplicationController {
        id: about
    }

    Component.onCompleted: about.start()

    component Entry: Rectangle {
        id: entry
        property string icon: ""
        property string title: ""
        property string value: ""
        property bool tappable: false
        signal tapped()
        width: parent ? parent.width : 400
        height: 76
        radius: 12
        color: "white"
        border.color: Qt.rgba(0, 0, 0, 0.06)

        Row {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16
            Text {
                text: entry.icon
                font.pixelSize: 24
                color: AppTheme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: entry.title
                    font.pixelSize: 12
                    font.bold: true
                    color: "grey"
                }
                Text {
                    objectName: entry.objectName + "Value"
                    text: entry.value
                    font.pixelSize: 17
                    color: "#212121"
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: entry.tappable
            onClicked: entry.tapped()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                text: "About"
                font.pixelSize: 26
                font.bold: true
                color: "#212121"
            }
            Entry {
                objectName: "versionEntry"
                icon: "\u2139"
                title: "Version"
                value: about.versionText
            }
            Entry {
                objectName: "companyNameEntry"
                icon: "\u2302"
                title: "Company Name"
                value: about.nameText
            }
            Entry {
                objectName: "companyEmailEntry"
                icon: "\u2709"
                title: "Company Email"
                value: about.emailText
                tappable: true
                onTapped: about.openEmail()
            }
            Entry {
                objectName: "websiteEntry"
                visible: about.websiteText !== ""
                icon: "\uD83C\uDF10"
                title: "Website"
                value: about.websiteText
                tappable: true
                onTapped: about.openWebsite()
            }
        }
    }
}

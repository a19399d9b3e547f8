pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The support contacts of the staff settings: each card opens the platform's mail or telephone
// handler with the company's contact.
Rectangle {
    id: screen
    objectName: "SupportScreen"
    color: AppTheme.background

    SupportContacts {
        id: contacts
    }

    component ContactCard: Rectangle {
        id: card
        property string icon: ""
        property string cardTitle: ""
        property string cardValue: ""
        signal tapped()
        width: parent ? parent.width : 400
        height: 72
        radius: 12
        color: AppTheme.surface
        border.color: Qt.rgba(0, 0, 0, 0.08)

        Row {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16
            Text {
                text: card.icon
                font.pixelSize: 26
                color: AppTheme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: card.cardTitle
                    font.pixelSize: 17
                    font.bold: true
                    color: AppTheme.onSurface
                }
                Text {
                    objectName: card.objectName + "Value"
                    text: card.cardValue
                    font.pixelSize: 14
                    color: "grey"
                }
            }
        }
        Text {
            text: "\u203A"
            font.pixelSize: 30
            color: "grey"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            anchors.fill: parent
            onClicked: card.tapped()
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
            spacing: 16

            Text {
                text: "How can we help you?"
                font.pixelSize: 24
                font.bold: true
                color: AppTheme.onBackground
            }
            Repeater {
                model: contacts.cards
                delegate: ContactCard {
                    required property string kind
                    required property string title
                    required property string value
                    objectName: kind + "Card"
                    icon: kind === "email" ? "\u2709" : "\u260E"
                    cardTitle: title
                    cardValue: value
                    onTapped: contacts.open(kind)
                }
            }
        }
    }
}

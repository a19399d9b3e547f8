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

    Flickable {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceXl
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: AppTheme.spaceLg

            AppText {
                text: qsTr("How can we help you?")
                textStyle: "headline"
                width: parent.width
                wrapMode: Text.Wrap
            }
            Repeater {
                model: contacts.cards
                delegate: Item {
                    id: contact
                    required property string kind
                    required property string title
                    required property string value
                    width: column.width
                    height: card.height

                    ListRow {
                        id: card
                        objectName: contact.kind + "Card"
                        width: parent.width
                        iconName: contact.kind === "email" ? "email" : "phone"
                        title: contact.title
                        value: contact.value
                        chevron: true
                        onClicked: contacts.open(contact.kind)
                    }
                }
            }
        }
    }
}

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
            ListRow {
                objectName: "emailCard"
                width: parent.width
                iconName: "email"
                title: qsTr("Email Support")
                value: contacts.supportEmail
                chevron: true
                onClicked: contacts.openEmail()
            }
            ListRow {
                objectName: "phoneCard"
                width: parent.width
                iconName: "phone"
                title: qsTr("Phone Support")
                value: contacts.supportPhone
                chevron: true
                onClicked: contacts.openPhone()
            }
        }
    }
}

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
        width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
        spacing: AppTheme.spaceLg

        // The lost connection.
        Icon {
            objectName: "offlineIcon"
            name: "wifi_off"
            size: AppTheme.offlineIconSize
            color: AppTheme.offlineIcon
            anchors.horizontalCenter: parent.horizontalCenter
        }
        AppText {
            text: qsTr("No Internet Connection")
            textStyle: "headline"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        AppText {
            text: qsTr("Please check your internet connection and try again")
            textStyle: "bodyLarge"
            color: AppTheme.offlineIcon
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        // The support contacts of the region.
        Rectangle {
            objectName: "supportContactsBox"
            width: AppTheme.contactBoxWidth
            height: contactColumn.implicitHeight + 2 * AppTheme.spaceMd
            radius: AppTheme.radiusMd
            color: AppTheme.contactBoxBackground
            border.color: AppTheme.contactBoxBorder
            anchors.horizontalCenter: parent.horizontalCenter

            Column {
                id: contactColumn
                anchors.fill: parent
                anchors.margins: AppTheme.spaceMd
                spacing: AppTheme.spaceSm

                AppText {
                    text: qsTr("For support and assistance, please contact:")
                    textStyle: "caption"
                    width: parent.width
                    wrapMode: Text.Wrap
                }
                Row {
                    spacing: AppTheme.spaceSm
                    Icon {
                        name: "phone"
                        size: AppTheme.iconSm
                        color: AppTheme.contactIcon
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        objectName: "supportPhoneText"
                        text: contacts.supportPhone
                        textStyle: "caption"
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    spacing: AppTheme.spaceSm
                    Icon {
                        name: "email"
                        size: AppTheme.iconSm
                        color: AppTheme.contactIcon
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        objectName: "supportEmailText"
                        text: contacts.supportEmail
                        textStyle: "caption"
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Corvanta

// The contact block of checkout: the customer's mobile number, held by the registered contact
// controller for the whole order. The field takes any text while typing; checkout checks it.
Column {
    id: root
    objectName: "ContactInformationWidget"

    readonly property bool required: StoreInfo.customerPhoneMandatory === true

    spacing: AppTheme.spaceSm

    Rectangle {
        width: root.width
        height: 1
        color: AppTheme.divider
    }
    Row {
        spacing: AppTheme.spaceSm
        Icon {
            name: "contact_phone"
            size: AppTheme.iconSm
            color: AppTheme.menuAccent
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: qsTr("YOUR CONTACT DETAILS")
            textStyle: "label"
            font.weight: Font.Bold
            font.letterSpacing: 1.5
            color: AppTheme.menuAccentDark
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            objectName: "contactRequirement"
            text: root.required ? qsTr("( REQUIRED )") : qsTr("( OPTIONAL )")
            textStyle: "caption"
            color: root.required ? AppTheme.menuAccentDark : AppTheme.mutedText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        width: root.width
        height: 48
        radius: AppTheme.radiusMd
        color: AppTheme.background
        border.width: 1
        border.color: phone.activeFocus ? AppTheme.menuAccent : AppTheme.outline
        Icon {
            id: phoneIcon
            name: "phone"
            size: AppTheme.iconSm
            color: AppTheme.mutedText
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
        }
        TextField {
            id: phone
            objectName: "contactPhoneField"
            anchors.left: phoneIcon.right
            anchors.right: parent.right
            anchors.leftMargin: AppTheme.spaceSm
            anchors.rightMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            background: null
            font.family: AppTheme.bodyFont
            font.pixelSize: AppTheme.textBody
            color: AppTheme.onSurface
            placeholderText: qsTr("Enter mobile number")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: ContactController ? ContactController.mobileNumber : ""
            onTextEdited: if (ContactController) ContactController.mobileNumber = text
        }
    }
    Row {
        spacing: AppTheme.spaceXs
        Icon {
            name: "stars"
            size: AppTheme.iconSm * 0.8
            color: AppTheme.menuAccent
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: qsTr("Share your number to earn reward points & receive exclusive offers!")
            textStyle: "caption"
            color: AppTheme.menuAccentDark
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        width: root.width
        height: 1
        color: AppTheme.divider
    }
}

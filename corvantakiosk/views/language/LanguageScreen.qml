import QtQuick
import QtQuick.Controls
import Corvanta

// The kiosk speaks English (United States) only: the page offers that one language and says
// that more are planned. Choosing it changes nothing outside the page.
Rectangle {
    id: screen
    objectName: "LanguageScreen"
    color: AppTheme.background

    property string selectedLanguage: "English"

    // Header: back to the attract screen, and the title.
    ScreenHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Language")
        backRoute: "/home"
        backButton.objectName: "languageBackButton"
    }

    Column {
        anchors.top: header.bottom
        anchors.topMargin: AppTheme.spaceXl
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
        spacing: AppTheme.spaceLg

        AppText {
            text: qsTr("Choose your preferred language for the app interface and content.")
            textStyle: "bodyLarge"
            wrapMode: Text.Wrap
            width: parent.width
        }

        ListRow {
            id: languageCard
            objectName: "languageCard"
            width: parent.width
            iconName: "language"
            title: qsTr("English")
            value: qsTr("English (United States)")
            tappable: true
            onClicked: screen.selectedLanguage = englishRadio.value

            RadioButton {
                id: englishRadio
                objectName: "englishRadio"
                readonly property string value: "English"
                implicitWidth: AppTheme.touchTarget
                implicitHeight: AppTheme.touchTarget
                font.family: AppTheme.bodyFont
                font.pixelSize: AppTheme.textBody
                checked: screen.selectedLanguage === value
                anchors.verticalCenter: parent.verticalCenter
                onClicked: screen.selectedLanguage = value
            }
        }

        InfoNote {
            objectName: "languageInfoNote"
            width: parent.width
            textItem.objectName: "languageInfoText"
            text: qsTr("Currently, our platform supports English only. We are working on introducing additional language options in future updates to enrich your experience.")
        }
    }
}

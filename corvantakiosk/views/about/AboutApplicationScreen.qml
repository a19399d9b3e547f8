import QtQuick
import QtQuick.Controls
import Corvanta

// Which version of the kiosk runs and who supplies it.
Rectangle {
    id: screen
    objectName: "AboutApplicationScreen"
    color: AppTheme.aboutBackground

    AboutApplicationController {
        id: about
    }

    Component.onCompleted: about.start()

    // One entry: the title small and bold above the value, larger.
    component Entry: ListRow {
        width: parent ? parent.width : implicitWidth
        titleStyle: "label"
        valueStyle: "bodyLarge"
        titleColor: AppTheme.mutedText
        valueColor: AppTheme.onSurface
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceXl
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: AppTheme.spaceMd

            AppText {
                text: qsTr("About")
                textStyle: "headline"
            }
            Entry {
                objectName: "versionEntry"
                iconName: "info_outline"
                title: qsTr("Version")
                value: about.versionText
            }
            Entry {
                objectName: "companyNameEntry"
                iconName: "business"
                title: qsTr("Company Name")
                value: about.nameText
            }
            Entry {
                objectName: "companyEmailEntry"
                iconName: "email"
                title: qsTr("Company Email")
                value: about.emailText
                tappable: true
                onClicked: about.openEmail()
            }
            Entry {
                objectName: "websiteEntry"
                visible: about.websiteText !== ""
                iconName: "public"
                title: qsTr("Website")
                value: about.websiteText
                tappable: true
                onClicked: about.openWebsite()
            }
        }
    }
}

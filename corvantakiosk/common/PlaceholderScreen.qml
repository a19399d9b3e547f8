import QtQuick
import Corvanta

// A screen whose own version arrives later: it names itself and its route, in the theme's
// colours, with the header's way back to the attract screen, so that every route of the kiosk
// can already be opened and left.
Rectangle {
    id: root

    required property string screenName
    property string route: ""
    property string note: qsTr("This screen arrives in a later version of the kiosk.")

    objectName: screenName
    color: AppTheme.background

    ScreenHeader {
        id: header
        objectName: "placeholderHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        backButton.objectName: "placeholderBackButton"
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        width: Math.min(parent.width - 2 * AppTheme.spaceXxl, AppTheme.contentMaxWidth)
        spacing: AppTheme.spaceMd

        Text {
            objectName: "screenTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.screenName
            color: AppTheme.headlineColor
            font.family: AppTheme.displayFont
            font.pointSize: AppTheme.headlineSize
            font.weight: AppTheme.headlineWeight
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "screenRoute"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.route
            visible: root.route.length > 0
            textStyle: "bodyLarge"
        }
        AppText {
            objectName: "screenNote"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.note
            color: AppTheme.mutedText
            textStyle: "body"
            wrapMode: Text.Wrap
        }
    }
}

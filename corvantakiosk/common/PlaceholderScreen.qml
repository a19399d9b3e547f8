import QtQuick
import Corvanta

// A screen whose own version arrives later: it names itself and its route, in the theme's
// colours, so that every route of the kiosk can already be opened.
Rectangle {
    id: root

    required property string screenName
    property string route: ""
    property string note: "This screen arrives in a later version of the kiosk."

    objectName: screenName
    color: AppTheme.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 12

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
        Text {
            objectName: "screenRoute"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.route
            visible: root.route.length > 0
            color: AppTheme.onBackground
            font.family: AppTheme.bodyFont
            font.pointSize: 14
        }
        Text {
            objectName: "screenNote"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.note
            color: AppTheme.onBackground
            opacity: 0.7
            font.family: AppTheme.bodyFont
            font.pointSize: 14
            wrapMode: Text.Wrap
        }
    }
}

import QtQuick
import Kiosk.Platform
import Corvanta

// The header of a screen: a back control at the left, the title, room for actions at the
// right and a line under it. The back control replaces the screen with `backRoute` ("/home")
// unless that route already shows; `navigatesBack: false` leaves the tap to `backRequested`.
Rectangle {
    id: header

    property string title: ""
    property string backRoute: "/home"
    property bool showBack: true
    property bool navigatesBack: true
    property alias backButton: back
    default property alias actions: actionRow.data

    signal backRequested()

    implicitHeight: AppTheme.headerHeight
    color: AppTheme.background

    IconButton {
        id: back
        objectName: "headerBackButton"
        visible: header.showBack
        iconName: "arrow_back"
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: qsTr("Back")
        onClicked: {
            header.backRequested()
            if (header.navigatesBack && Platform.navigator.currentRoute !== header.backRoute)
                Platform.navigator.replaceNamed(header.backRoute)
        }
    }
    AppText {
        objectName: "headerTitle"
        text: header.title
        textStyle: "title"
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (AppTheme.touchTarget + AppTheme.spaceLg))
    }
    Row {
        id: actionRow
        spacing: AppTheme.spaceSm
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: AppTheme.hairline
        color: AppTheme.divider
    }
}

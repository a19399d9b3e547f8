import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// What a list shows while it has no rows: a spinner while it loads, its error with "Try Again",
// or the empty message. It reads the list model's own `loading`, `error` and `count`, and is
// hidden once the list has rows. `name` prefixes the parts' object names ("<name>Loading",
// "<name>Error", "<name>Empty", "<name>Retry").
Item {
    id: root

    property var model: null
    property string name: "list"
    property string emptyText: ""
    property bool retryable: true
    readonly property string state_: !model ? "empty"
        : model.count > 0 ? "content"
        : model.loading ? "loading"
        : model.error.length > 0 ? "error" : "empty"
    signal retry()

    visible: state_ !== "content"
    implicitWidth: AppTheme.contentMaxWidth / 2
    implicitHeight: Math.max(AppTheme.iconLg * 1.5, errorColumn.implicitHeight, empty.implicitHeight)

    BusyIndicator {
        id: spinner
        objectName: root.name + "Loading"
        visible: root.state_ === "loading"
        running: visible
        anchors.centerIn: parent
        width: Math.min(AppTheme.iconLg * 1.5, root.width, root.height)
        height: width
        Material.accent: AppTheme.accentFill
    }
    Column {
        id: errorColumn
        visible: root.state_ === "error"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceMd
        spacing: AppTheme.spaceSm

        AppText {
            objectName: root.name + "Error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.model ? qsTr("Error: %1").arg(root.model.error) : ""
            color: AppTheme.dangerText
        }
        SecondaryButton {
            objectName: root.name + "Retry"
            visible: root.retryable
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "refresh"
            text: qsTr("Try Again")
            onClicked: root.retry()
        }
    }
    AppText {
        id: empty
        objectName: root.name + "Empty"
        visible: root.state_ === "empty" && text.length > 0
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceLg
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.emptyText
        color: AppTheme.mutedText
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// What a list or a panel shows while it has nothing to show: a spinner while it loads, its
// error with "Try Again", or the empty message. It reads the list model's own `loading`,
// `error` and `count`, and is hidden once the list has rows; a view whose state comes from its
// controller sets `status` ("loading", "error", "empty" or "content") instead of a model.
// Each state may carry a sign in a round tinted ground and a title above its text. `name`
// prefixes the parts' object names ("<name>Loading", "<name>Error", "<name>Empty",
// "<name>Retry", and "<name>LoadingText", "<name>ErrorTitle", "<name>EmptyTitle").
Item {
    id: root

    property var model: null
    // The state to show, when a controller decides it; empty: the model's.
    property string status: ""
    property string name: "list"
    property string loadingText: ""
    property string errorTitle: ""
    property string errorText: root.model ? qsTr("Error: %1").arg(root.model.error) : ""
    property string errorIcon: ""
    property string emptyTitle: ""
    property string emptyText: ""
    property string emptyIcon: ""
    property bool retryable: true
    // The kind of the "Try Again" button (AppButton kinds).
    property string retryKind: "secondary"
    readonly property string state_: status.length > 0 ? status
        : !model ? "empty"
        : model.count > 0 ? "content"
        : model.loading ? "loading"
        : model.error.length > 0 ? "error" : "empty"
    signal retry()

    visible: state_ !== "content"
    implicitWidth: AppTheme.contentMaxWidth / 2
    implicitHeight: column.implicitHeight

    // A sign in a round tinted ground.
    component Sign: Rectangle {
        id: sign
        property string iconName
        property color tint
        anchors.horizontalCenter: parent.horizontalCenter
        width: AppTheme.iconXl
        height: AppTheme.iconXl
        radius: height / 2
        color: AppTheme.menuPlaceholder
        Icon {
            anchors.centerIn: parent
            name: sign.iconName
            size: AppTheme.iconLg
            color: sign.tint
        }
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceMd
        spacing: AppTheme.spaceSm

        // Loading.
        BusyIndicator {
            id: spinner
            objectName: root.name + "Loading"
            visible: root.state_ === "loading"
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(AppTheme.iconXl, root.width)
            height: width
            Material.accent: AppTheme.accentFill
        }
        AppText {
            objectName: root.name + "LoadingText"
            visible: root.state_ === "loading" && text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.loadingText
            color: AppTheme.mutedText
        }

        // Error.
        Sign {
            visible: root.state_ === "error" && iconName.length > 0
            iconName: root.errorIcon
            tint: AppTheme.dangerText
        }
        AppText {
            objectName: root.name + "ErrorTitle"
            visible: root.state_ === "error" && text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.errorTitle
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
        }
        AppText {
            objectName: root.name + "Error"
            visible: root.state_ === "error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.errorText
            // Under a title the message is its second line; alone it is the error itself.
            color: root.errorTitle.length > 0 ? AppTheme.mutedText : AppTheme.dangerText
        }
        AppButton {
            objectName: root.name + "Retry"
            visible: root.state_ === "error" && root.retryable
            anchors.horizontalCenter: parent.horizontalCenter
            kind: root.retryKind
            iconName: "refresh"
            text: qsTr("Try Again")
            onClicked: root.retry()
        }

        // Empty.
        Sign {
            visible: root.state_ === "empty" && iconName.length > 0
            iconName: root.emptyIcon
            tint: AppTheme.mutedText
        }
        AppText {
            objectName: root.name + "EmptyTitle"
            visible: root.state_ === "empty" && text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.emptyTitle
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
        }
        AppText {
            objectName: root.name + "Empty"
            visible: root.state_ === "empty" && text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.emptyText
            color: AppTheme.mutedText
        }
    }
}

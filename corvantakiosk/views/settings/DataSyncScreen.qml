import QtQuick
import Corvanta

// The data sync page of the staff settings: one button that forces a full sync of the menu
// data and then loads the menu again; a notice tells how it went.
Rectangle {
    id: root
    objectName: "DataSyncScreen"
    color: AppTheme.background

    DataSyncController {
        id: controller
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
        clip: true

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
            spacing: AppTheme.spaceLg

            AppText {
                objectName: "dataSyncHeading"
                text: qsTr("Data Sync")
                textStyle: "headline"
            }
            AppText {
                width: parent.width
                text: qsTr("Menu items, categories, and time-bound menus (e.g. breakfast/lunch) are fetched when the app starts and switch automatically by the device clock. Use this only if you've just changed something in the admin panel and want it to show up on this device right away.")
                color: AppTheme.mutedText
                wrapMode: Text.WordWrap
            }
            PrimaryButton {
                objectName: "forceSyncButton"
                enabled: !controller.isSyncing
                busy: controller.isSyncing
                iconName: "sync"
                text: controller.isSyncing ? qsTr("Syncing...") : qsTr("Force Sync")
                onClicked: controller.triggerSync()
            }
        }
    }
}

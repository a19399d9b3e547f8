pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The staff area: the header with the way back to the attract screen, the sidebar of the
// eight settings pages with "Exit App" at its foot, and the page of the selected entry.
Rectangle {
    id: root
    objectName: "SettingsScreen"
    color: AppTheme.background

    SettingsScreenController {
        id: controller
    }

    ScreenHeader {
        id: header
        objectName: "settingsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Settings")
        backButton.objectName: "settingsBackButton"
    }

    Rectangle {
        id: sidebar
        objectName: "settingsSidebar"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        // Wide enough for the longest title on the kiosk's screens; on a narrow screen the page
        // keeps at least three fifths of the width.
        width: Math.min(AppTheme.settingsSidebarWidth, Math.round(root.width * 0.4))
        color: AppTheme.surface

        ListView {
            id: entryList
            anchors.top: parent.top
            anchors.bottom: exitEntry.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceSm
            spacing: AppTheme.spaceXs
            clip: true
            model: controller.entries
            delegate: Item {
                id: entry
                required property int index
                required property string title
                required property string iconName
                required property string entryKey
                readonly property bool selected: index === controller.selectedIndex

                width: entryList.width
                height: row.height

                ListRow {
                    id: row
                    objectName: "settingsEntry_" + entry.entryKey
                    width: parent.width
                    title: entry.title
                    iconName: entry.iconName
                    tappable: true
                    border.width: 0
                    color: entry.selected ? AppTheme.primaryContainer : AppTheme.surface
                    iconColor: entry.selected ? AppTheme.primary : AppTheme.mutedText
                    titleColor: entry.selected ? AppTheme.accentText : AppTheme.onSurface
                    titleStyle: entry.selected ? "bodyStrong" : "body"
                    onClicked: controller.select(entry.index)
                }
            }
        }

        ListRow {
            id: exitEntry
            objectName: "settingsExitApp"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceSm
            title: qsTr("Exit App")
            iconName: "exit_to_app"
            tappable: true
            border.width: 0
            color: AppTheme.surface
            iconColor: AppTheme.error
            titleColor: AppTheme.dangerText
            onClicked: controller.exitApp()
        }

        Rectangle {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: AppTheme.hairline
            color: AppTheme.divider
        }
    }

    // The page of the selected entry, made afresh at each selection.
    Loader {
        id: page
        objectName: "settingsPage"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        anchors.right: parent.right
        source: controller.pageUrl
    }
}

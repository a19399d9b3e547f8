pragma ComponentBehavior: Bound

import QtQuick
import Corvanta
import Kiosk.Platform

// The category order editor, opened over the whole application by the "Category Layout" page:
// a header with "Reset" and close, the reorderable list of the menu's categories beside
// previews of the strip and the column (one above the other behind "Arrange"/"Preview" in the
// full-screen form of small screens), and "Cancel"/"Save order". Nothing is stored until "Save
// order"; "Reset" stores the back-office's order at once.
Rectangle {
    id: root
    objectName: "CategoryOrderEditor"

    // true: the full-screen form of small screens; false: the dialog form.
    property bool fullscreen: false
    // The dialog host leaves its own ground away: the editor draws its rounded one.
    readonly property bool ownGround: true
    readonly property size dialogBox: orderEditor.dialogSizeFor(AppTheme.windowWidth, AppTheme.windowHeight)

    implicitWidth: fullscreen ? AppTheme.windowWidth : dialogBox.width
    implicitHeight: fullscreen ? AppTheme.windowHeight : dialogBox.height
    radius: fullscreen ? 0 : AppTheme.editorRadius
    color: AppTheme.card
    clip: true

    CategoryOrderEditor {
        id: orderEditor
        onCloseRequested: Platform.notices.closeTop()
    }

    SheetHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceLg
        title: qsTr("Arrange Categories")
        subtitle: qsTr("Drag the handle to reorder. Saved on this kiosk only.")
        titleObjectName: "editorTitle"
        closeObjectName: "editorClose"

        AppButton {
            objectName: "editorReset"
            kind: "quiet"
            iconName: "restart_alt"
            text: qsTr("Reset")
            height: AppTheme.controlHeightSm
            onClicked: orderEditor._reset()
        }
    }

    Rectangle {
        id: topRule
        anchors.top: header.bottom
        anchors.topMargin: AppTheme.spaceMd
        width: parent.width
        height: AppTheme.hairline
        color: AppTheme.divider
    }

    Item {
        id: content
        objectName: "editorContent"
        anchors.top: topRule.bottom
        anchors.bottom: bottomRule.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceLg

        AppText {
            objectName: "editorEmpty"
            visible: orderEditor.empty
            anchors.centerIn: parent
            text: qsTr("No categories loaded yet.")
            color: AppTheme.mutedText
        }

        // The full-screen form: "Arrange" or "Preview", then the one chosen.
        Item {
            visible: !orderEditor.empty && root.fullscreen
            anchors.fill: parent

            Row {
                id: segments
                objectName: "editorSegments"
                spacing: AppTheme.spaceSm

                SelectableTile {
                    objectName: "segmentArrange"
                    layout: "chip"
                    look: "solid"
                    height: AppTheme.controlHeightSm
                    iconName: "drag_indicator"
                    text: qsTr("Arrange")
                    selected: !orderEditor.previewing
                    onClicked: orderEditor.previewing = false
                }
                SelectableTile {
                    objectName: "segmentPreview"
                    layout: "chip"
                    look: "solid"
                    height: AppTheme.controlHeightSm
                    iconName: "visibility"
                    text: qsTr("Preview")
                    selected: orderEditor.previewing
                    onClicked: orderEditor.previewing = true
                }
            }
            CategoryOrderList {
                visible: !orderEditor.previewing
                anchors.top: segments.bottom
                anchors.topMargin: AppTheme.spaceMd
                anchors.bottom: parent.bottom
                width: parent.width
                editor: orderEditor
            }
            CategoryPreviews {
                visible: orderEditor.previewing
                anchors.top: segments.bottom
                anchors.topMargin: AppTheme.spaceMd
                anchors.bottom: parent.bottom
                width: parent.width
                editor: orderEditor
            }
        }

        // The dialog form: the list and the previews side by side, 5 : 4.
        Row {
            visible: !orderEditor.empty && !root.fullscreen
            anchors.fill: parent
            spacing: AppTheme.spaceLg

            CategoryOrderList {
                width: (parent.width - 2 * parent.spacing - AppTheme.hairline) * 5 / 9
                height: parent.height
                editor: orderEditor
            }
            Rectangle {
                width: AppTheme.hairline
                height: parent.height
                color: AppTheme.divider
            }
            CategoryPreviews {
                width: (parent.width - 2 * parent.spacing - AppTheme.hairline) * 4 / 9
                height: parent.height
                editor: orderEditor
            }
        }
    }

    Rectangle {
        id: bottomRule
        anchors.bottom: footer.top
        anchors.bottomMargin: AppTheme.spaceMd
        width: parent.width
        height: AppTheme.hairline
        color: AppTheme.divider
    }

    Row {
        id: footer
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceLg
        spacing: AppTheme.spaceMd

        SecondaryButton {
            objectName: "editorCancel"
            width: Math.max(AppTheme.cancelButtonMinWidth, implicitWidth)
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        PrimaryButton {
            objectName: "editorSave"
            width: Math.max(AppTheme.saveOrderButtonMinWidth, implicitWidth)
            text: qsTr("Save order")
            enabled: orderEditor.canSave
            onClicked: orderEditor._save()
        }
    }
}

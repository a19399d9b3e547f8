pragma ComponentBehavior: Bound

import QtQuick
import Kiosk.Platform
import Corvanta

// Why a product could not be added after the stock check: out of stock, limited stock, a
// refusal with the server's reason, or a check that could not be made. "Add Available" gives
// the opener its answer; a tap outside does not close it.
DialogFrame {
    id: root
    objectName: "inventoryErrorDialog"

    property var data: ({})
    property string productName: ""
    property bool hasAction: false
    property bool actionAllowed: true

    contentWidth: Math.min(AppTheme.stockDialogWidth - 2 * padding, AppTheme.dialogMinWidth)

    InventoryErrorView {
        id: view
        data: root.data
        productName: root.productName
        hasAction: root.hasAction
        actionAllowed: root.actionAllowed
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: AppTheme.touchTarget
        height: width
        radius: width / 2
        color: view.severe ? AppTheme.stockErrorTint : AppTheme.stockWarningTint

        Icon {
            objectName: "caseIcon"
            anchors.centerIn: parent
            name: view.iconName
            color: view.severe ? AppTheme.stockError : AppTheme.stockWarning
        }
    }
    AppText {
        objectName: "inventoryTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: view.title
        textStyle: "title"
        font.weight: Font.Bold
        color: AppTheme.onSurface
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "inventoryMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: view.message
        textStyle: "label"
        color: AppTheme.mutedText
        wrapMode: Text.WordWrap
    }
    Rectangle {
        objectName: "inventoryHint"
        visible: view.hintVisible
        width: parent.width
        height: hint.implicitHeight + 2 * AppTheme.spaceSm
        radius: AppTheme.radiusSm
        color: AppTheme.stockWarningTint

        Row {
            id: hint
            anchors.centerIn: parent
            spacing: AppTheme.spaceXs

            Icon {
                name: "info"
                size: AppTheme.iconSm
                color: AppTheme.stockWarning
            }
            AppText {
                objectName: "inventoryHintText"
                text: view.hintText
                textStyle: "label"
                color: AppTheme.onSurface
            }
        }
    }
    // Side by side where both fit the dialog's width, else one above the other at full width.
    Grid {
        id: buttons
        objectName: "inventoryButtons"
        readonly property bool beside: !addAvailable.visible
            || cancel.implicitWidth + addAvailable.implicitWidth + columnSpacing <= root.contentWidth
        anchors.horizontalCenter: parent.horizontalCenter
        columns: beside ? 2 : 1
        columnSpacing: AppTheme.spaceMd
        rowSpacing: AppTheme.spaceSm

        SecondaryButton {
            id: cancel
            objectName: "inventoryCancel"
            width: buttons.beside ? implicitWidth : root.contentWidth
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        PrimaryButton {
            id: addAvailable
            objectName: "inventoryAddAvailable"
            visible: view.addAvailableVisible
            width: buttons.beside ? implicitWidth : root.contentWidth
            text: qsTr("Add Available")
            onClicked: Platform.notices.closeTop("addAvailable")
        }
    }
}

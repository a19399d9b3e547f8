pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The staff "Secure Access" dialog: four PIN boxes that never show the digits, the message
// line, the numeric keypad and "Cancel" / "Confirm". It only shows the PIN controller's state
// and passes the key presses on.
DialogFrame {
    id: dialog
    objectName: "PinEntryDialog"

    readonly property var controller: PinEntryController
    readonly property var digits: controller ? controller.digits : ["", "", "", ""]
    readonly property bool locked: controller ? controller.locked : false

    iconName: "shield"
    title: qsTr("Secure Access")
    titleItem.objectName: "pinTitle"
    contentWidth: keypad.width

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: AppTheme.spaceMd

        Repeater {
            model: 4

            Rectangle {
                required property int index
                readonly property bool filled: (dialog.digits[index] || "").length > 0
                objectName: "pinBox"
                width: AppTheme.touchTarget
                height: AppTheme.touchTarget + AppTheme.spaceXs
                radius: AppTheme.radiusMd
                color: filled ? AppTheme.primaryContainer : AppTheme.card
                border.width: 2
                border.color: filled ? AppTheme.primary : AppTheme.outline

                Rectangle {
                    objectName: "pinDot"
                    anchors.centerIn: parent
                    width: AppTheme.spaceMd + AppTheme.spaceXs / 2
                    height: width
                    radius: width / 2
                    visible: parent.filled
                    color: AppTheme.primary
                }
            }
        }
    }

    AppText {
        objectName: "pinMessage"
        width: parent.width
        height: AppTheme.touchTargetMin
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textStyle: "body"
        color: AppTheme.error
        text: !dialog.controller ? "" : dialog.locked ? dialog.controller.lockedText
                                                     : dialog.controller.errorText
    }

    NumericKeypad {
        id: keypad
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: !dialog.locked
        onDigitPressed: digit => {
            if (dialog.controller)
                dialog.controller.addDigit(digit)
        }
        onBackspacePressed: {
            if (dialog.controller)
                dialog.controller.deleteDigit()
        }
    }

    Row {
        width: parent.width
        spacing: AppTheme.spaceMd

        SecondaryButton {
            objectName: "pinCancel"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel")
            onClicked: if (dialog.controller) dialog.controller.closeDialog()
        }
        PrimaryButton {
            objectName: "pinConfirm"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Confirm")
            onClicked: if (dialog.controller) dialog.controller.checkPin()
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvanta

// The staff "Secure Access" dialog: four PIN boxes that never show the digits, the message
// line, a numeric keypad and "Cancel" / "Confirm". It only shows the PIN controller's state
// and passes the key presses on.
Pane {
    id: dialog
    objectName: "PinEntryDialog"

    readonly property var controller: PinEntryController
    readonly property var digits: controller ? controller.digits : ["", "", "", ""]
    readonly property bool locked: controller ? controller.locked : false

    implicitWidth: 360
    padding: 24
    Material.elevation: 8
    Material.background: "white"

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        // A shield and the title.
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Canvas {
                objectName: "shieldIcon"
                width: 28
                height: 28
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.fillStyle = AppTheme.primary
                    ctx.beginPath()
                    ctx.moveTo(14, 1)
                    ctx.lineTo(26, 6)
                    ctx.quadraticCurveTo(26, 22, 14, 27)
                    ctx.quadraticCurveTo(2, 22, 2, 6)
                    ctx.closePath()
                    ctx.fill()
                }
            }
            Label {
                objectName: "pinTitle"
                text: "Secure Access"
                font.pointSize: 20
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            Repeater {
                model: 4

                Rectangle {
                    required property int index
                    readonly property bool filled: (dialog.digits[index] || "").length > 0
                    objectName: "pinBox"
                    width: 52
                    height: 56
                    radius: 10
                    color: filled ? Qt.lighter(AppTheme.primary, 1.8) : "white"
                    border.width: 2
                    border.color: filled ? AppTheme.primary : "#BDBDBD"

                    Rectangle {
                        objectName: "pinDot"
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        radius: 7
                        visible: parent.filled
                        color: AppTheme.primary
                    }
                }
            }
        }

        Label {
            objectName: "pinMessage"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: "#D32F2F"
            text: !dialog.controller ? "" : dialog.locked ? dialog.controller.lockedText
                                                         : dialog.controller.errorText
        }

        GridLayout {
            objectName: "numericKeypad"
            Layout.alignment: Qt.AlignHCenter
            columns: 3
            rowSpacing: 8
            columnSpacing: 8

            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "⌫"]

                Item {
                    id: key
                    required property string modelData
                    Layout.preferredWidth: 84
                    Layout.preferredHeight: 56

                    Button {
                        objectName: "key_" + (parent.modelData === "⌫" ? "backspace" : parent.modelData)
                        anchors.fill: parent
                        visible: parent.modelData.length > 0
                        enabled: !dialog.locked
                        flat: true
                        text: parent.modelData === "⌫" ? "" : parent.modelData
                        font.pointSize: 20
                        Accessible.name: parent.modelData
                        onClicked: {
                            if (!dialog.controller)
                                return
                            if (parent.modelData === "⌫")
                                dialog.controller.deleteDigit()
                            else
                                dialog.controller.addDigit(parent.modelData)
                        }

                        // The backspace sign: a tag pointing left with a cross in it.
                        Canvas {
                            anchors.centerIn: parent
                            width: 30
                            height: 22
                            visible: key.modelData === "⌫"
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                ctx.strokeStyle = "#424242"
                                ctx.lineWidth = 2
                                ctx.beginPath()
                                ctx.moveTo(9, 2)
                                ctx.lineTo(28, 2)
                                ctx.lineTo(28, 20)
                                ctx.lineTo(9, 20)
                                ctx.lineTo(1, 11)
                                ctx.closePath()
                                ctx.moveTo(14, 7)
                                ctx.lineTo(22, 15)
                                ctx.moveTo(22, 7)
                                ctx.lineTo(14, 15)
                                ctx.stroke()
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Button {
                objectName: "pinCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                flat: true
                onClicked: if (dialog.controller) dialog.controller.closeDialog()
            }
            Button {
                objectName: "pinConfirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Confirm"
                highlighted: true
                onClicked: if (dialog.controller) dialog.controller.checkPin()
            }
        }
    }
}

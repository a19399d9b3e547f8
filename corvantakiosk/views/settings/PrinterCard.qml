pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvanta

// One configured printer on the printer settings page: its name, purpose, address, kitchen and
// status, its purpose configuration, and "Test Print" and "Disconnect".
Card {
    id: card
    objectName: "printerCard_" + printerId

    required property PrinterSettingsController controller
    required property string printerId
    required property string deviceName
    required property string address
    required property string connectionType
    required property string purpose
    required property string kitchenName
    required property int paperSize
    required property int charsPerLine
    required property bool isDefault

    readonly property color purposeColor: controller.purposeColor(purpose)

    elevated: false
    implicitHeight: body.implicitHeight + 2 * padding

    ColumnLayout {
        id: body
        width: parent.width
        spacing: AppTheme.spaceSm

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceSm

            Icon {
                name: "print"
                color: AppTheme.onSurface
            }
            AppText {
                objectName: "printerName"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: card.deviceName
                textStyle: "bodyStrong"
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "purposeBadge"
                implicitWidth: badgeRow.implicitWidth + 2 * AppTheme.spaceSm
                implicitHeight: badgeRow.implicitHeight + AppTheme.spaceXs
                radius: height / 2
                color: Qt.rgba(card.purposeColor.r, card.purposeColor.g, card.purposeColor.b, 0.1)
                border.width: AppTheme.hairline
                border.color: Qt.rgba(card.purposeColor.r, card.purposeColor.g, card.purposeColor.b, 0.3)

                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceXs

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.controller.purposeIcon(card.purpose)
                        size: AppTheme.iconSm
                        color: card.purposeColor
                    }
                    AppText {
                        objectName: "purposeBadgeLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.controller.purposeLabel(card.purpose)
                        textStyle: "caption"
                        font.weight: Font.Bold
                        color: card.controller.purposeTextColor(card.purpose)
                    }
                }
            }
            Icon {
                objectName: "defaultMarker"
                visible: card.isDefault
                name: "star"
                color: AppTheme.specialGroupAmber
            }
            Rectangle {
                objectName: "statusPill"
                implicitWidth: statusRow.implicitWidth + 2 * AppTheme.spaceSm
                implicitHeight: statusRow.implicitHeight + AppTheme.spaceXs
                radius: height / 2
                color: AppTheme.successTint

                Row {
                    id: statusRow
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceXs

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: AppTheme.spaceSm
                        height: width
                        radius: width / 2
                        color: AppTheme.successFill
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Active")
                        textStyle: "caption"
                        color: AppTheme.successText
                    }
                }
            }
        }

        RowLayout {
            objectName: "addressLine"
            visible: card.address.length > 0
            spacing: AppTheme.spaceSm

            Icon {
                name: card.controller.transportIcon(card.connectionType)
                size: AppTheme.iconSm
                color: AppTheme.mutedText
            }
            AppText {
                text: card.address
                color: AppTheme.mutedText
            }
        }

        RowLayout {
            objectName: "kitchenLine"
            visible: card.kitchenName.length > 0
            spacing: AppTheme.spaceSm

            Icon {
                name: "restaurant"
                size: AppTheme.iconSm
                color: AppTheme.accentText
            }
            AppText {
                objectName: "kitchenLineText"
                text: card.kitchenName
                color: AppTheme.accentText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: AppTheme.hairline
            color: AppTheme.divider
        }

        // The purpose configuration.
        AppText {
            text: qsTr("Print Types")
            textStyle: "bodyStrong"
        }
        SelectableTile {
            objectName: "receiptBox"
            Layout.fillWidth: true
            layout: "row"
            selected: card.controller.receiptTicked(card.purpose)
            accent: card.controller.purposeColor("receipt")
            iconName: selected ? "check_box" : "check_box_outline_blank"
            text: qsTr("Receipt (Customer Bill)")
            detail: ""
            onClicked: card.controller.setReceiptTicked(card.printerId, !selected)
        }
        SelectableTile {
            objectName: "kotBox"
            Layout.fillWidth: true
            layout: "row"
            selected: card.controller.kotTicked(card.purpose)
            accent: card.controller.purposeColor("kot")
            iconName: selected ? "check_box" : "check_box_outline_blank"
            text: qsTr("KOT (Kitchen Order)")
            onClicked: card.controller.setKotTicked(card.printerId, !selected)
        }

        ColumnLayout {
            objectName: "kitchenChoice"
            visible: card.controller.showsKitchenChoice(card.purpose)
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs

            AppText {
                text: qsTr("Kitchen (Optional)")
                textStyle: "bodyStrong"
            }
            BusyIndicator {
                objectName: "kitchensSpinner"
                visible: card.controller.kitchensLoading
                running: visible
            }
            ComboBox {
                id: kitchenBox
                objectName: "kitchenDropdown"
                visible: !card.controller.kitchensLoading
                Layout.fillWidth: true
                implicitHeight: AppTheme.controlHeightSm
                font.pixelSize: AppTheme.textBody
                model: card.controller.kitchens
                textRole: "label"
                valueRole: "kitchenName"
                displayText: card.kitchenName.length > 0 ? card.kitchenName : (currentIndex > 0 ? currentText : qsTr("Select a kitchen"))
                currentIndex: card.controller.kitchens.rowOf(card.kitchenName)
                onActivated: index => card.controller.chooseKitchen(card.printerId, valueAt(index))
                delegate: ItemDelegate {
                    id: kitchenEntry
                    required property int index
                    required property string label
                    required property bool isNone
                    objectName: "kitchenEntry_" + index
                    width: kitchenBox.width
                    height: AppTheme.touchTarget
                    contentItem: Row {
                        spacing: AppTheme.spaceSm
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !kitchenEntry.isNone
                            name: "restaurant"
                            size: AppTheme.iconSm
                            color: AppTheme.onSurface
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: kitchenEntry.label
                            font.italic: kitchenEntry.isNone
                        }
                    }
                }
            }
            AppText {
                Layout.fillWidth: true
                text: qsTr("Assign kitchen for routing orders (Bakery, Bar, Chinese, etc.)")
                textStyle: "caption"
                font.italic: true
                color: AppTheme.mutedText
                wrapMode: Text.Wrap
            }
        }

        AppText {
            text: qsTr("Paper Size")
            textStyle: "bodyStrong"
        }
        ComboBox {
            objectName: "paperSizeDropdown"
            Layout.fillWidth: true
            implicitHeight: AppTheme.controlHeightSm
            font.pixelSize: AppTheme.textBody
            model: [qsTr("58mm"), qsTr("80mm")]
            currentIndex: card.paperSize === 58 ? 0 : 1
            onActivated: index => card.controller.choosePaperSize(card.printerId, index === 0 ? 58 : 80)
        }

        AppText {
            visible: card.controller.showsPrintWidth(card.paperSize)
            text: qsTr("Print Width")
            textStyle: "bodyStrong"
        }
        ComboBox {
            objectName: "printWidthDropdown"
            visible: card.controller.showsPrintWidth(card.paperSize)
            Layout.fillWidth: true
            implicitHeight: AppTheme.controlHeightSm
            font.pixelSize: AppTheme.textBody
            model: [qsTr("Standard (48)"), qsTr("Narrow (44)"), qsTr("Narrow (42)")]
            currentIndex: card.charsPerLine === 44 ? 1 : card.charsPerLine === 42 ? 2 : 0
            onActivated: index => card.controller.choosePrintWidth(card.printerId, index === 1 ? 44 : index === 2 ? 42 : 0)
        }

        PrimaryButton {
            objectName: "saveSettingsButton"
            Layout.fillWidth: true
            text: qsTr("Save Settings")
            iconName: "save"
            onClicked: card.controller.saveSettings(card.printerId)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceSm

            SecondaryButton {
                objectName: "testPrintButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Test Print")
                iconName: "print"
                onClicked: card.controller.testPrint(card.printerId)
            }
            AppButton {
                objectName: "disconnectButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                kind: "danger"
                text: qsTr("Disconnect")
                iconName: "link_off"
                onClicked: card.controller.disconnectPrinter(card.printerId)
            }
        }
    }
}

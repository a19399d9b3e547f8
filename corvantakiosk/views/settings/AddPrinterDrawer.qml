pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kiosk.Platform
import Corvanta

// The panel at the right edge in which staff find a printer (one transport at a time) or type
// a network printer's address, test it and add it.
Rectangle {
    id: root
    objectName: "AddPrinterDrawer"

    // The page that opened the drawer; it hears of every printer added.
    property QtObject host: null
    readonly property bool alignRight: true

    implicitWidth: Math.min(AppTheme.addPrinterDrawerWidth, AppTheme.windowWidth)
    implicitHeight: AppTheme.windowHeight
    color: AppTheme.surface

    AddPrinterDrawerController {
        id: controller
        host: root.host
        onCloseRequested: Platform.notices.closeTop()
    }

    Component.onCompleted: controller.start()

    Rectangle {
        id: band
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: bandRow.implicitHeight + 2 * AppTheme.spaceMd
        color: AppTheme.primaryContainer

        RowLayout {
            id: bandRow
            anchors.fill: parent
            anchors.margins: AppTheme.spaceMd
            spacing: AppTheme.spaceSm

            Icon {
                name: "add_circle_outline"
                color: AppTheme.accentText
            }
            SheetHeader {
                Layout.fillWidth: true
                title: qsTr("Add New Printer")
                titleObjectName: "drawerTitle"
                closeObjectName: "drawerClose"
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.implicitHeight + 2 * AppTheme.spaceLg
        clip: true

        ColumnLayout {
            id: body
            x: AppTheme.spaceLg
            y: AppTheme.spaceLg
            width: scroller.width - 2 * AppTheme.spaceLg
            spacing: AppTheme.spaceMd

            AppText {
                text: qsTr("Select Connection Type")
                textStyle: "bodyStrong"
            }
            ComboBox {
                id: interfaceBox
                objectName: "interfaceDropdown"
                Layout.fillWidth: true
                implicitHeight: AppTheme.controlHeightSm
                font.pixelSize: AppTheme.textBody
                model: controller.interfaces
                textRole: "label"
                currentIndex: controller.selectedIndex
                onActivated: index => controller.selectInterface(index)
                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    required property string label
                    required property string iconName
                    objectName: "interfaceEntry_" + index
                    width: interfaceBox.width
                    height: AppTheme.touchTarget
                    contentItem: Row {
                        spacing: AppTheme.spaceSm
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.iconName
                            size: AppTheme.iconSm
                            color: AppTheme.onSurface
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.label
                        }
                    }
                }
            }

            // A network printer typed by hand.
            Card {
                objectName: "manualEntryCard"
                visible: controller.isNetwork
                Layout.fillWidth: true
                elevated: false
                implicitHeight: manual.implicitHeight + 2 * padding

                ColumnLayout {
                    id: manual
                    width: parent.width
                    spacing: AppTheme.spaceSm

                    AppText {
                        text: qsTr("Manual Configuration")
                        textStyle: "bodyStrong"
                    }
                    InfoNote {
                        Layout.fillWidth: true
                        text: qsTr("Important: Set a Static IP or DHCP Reservation on your printer to prevent IP changes after router restarts.")
                    }
                    AppText {
                        text: qsTr("IP Address *")
                    }
                    TextField {
                        id: addressField
                        objectName: "addressField"
                        Layout.fillWidth: true
                        implicitHeight: AppTheme.controlHeightSm
                        font.pixelSize: AppTheme.textBody
                        placeholderText: qsTr("192.168.1.100")
                        inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
                        text: controller.address
                        onTextEdited: controller.address = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceSm

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            AppText {
                                text: qsTr("Port")
                            }
                            TextField {
                                objectName: "portField"
                                Layout.fillWidth: true
                                implicitHeight: AppTheme.controlHeightSm
                                font.pixelSize: AppTheme.textBody
                                placeholderText: qsTr("9100")
                                inputMethodHints: Qt.ImhDigitsOnly
                                text: controller.port
                                onTextEdited: controller.port = text
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            AppText {
                                text: qsTr("Printer Name")
                            }
                            TextField {
                                objectName: "nameField"
                                Layout.fillWidth: true
                                implicitHeight: AppTheme.controlHeightSm
                                font.pixelSize: AppTheme.textBody
                                placeholderText: qsTr("Kitchen Printer")
                                inputMethodHints: Qt.ImhNoPredictiveText
                                text: controller.printerName
                                onTextEdited: controller.printerName = text
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceSm

                        SecondaryButton {
                            objectName: "testConnectionButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !controller.testing
                            // While a test runs its spinner stands in the label's place.
                            text: controller.testing ? "" : qsTr("Test Connection")
                            // Two buttons side by side in the drawer's width: labels as
                            // written, narrow margins.
                            font.capitalization: Font.MixedCase
                            leftPadding: AppTheme.spaceSm
                            rightPadding: AppTheme.spaceSm
                            BusyIndicator {
                                objectName: "testingSpinner"
                                anchors.centerIn: parent
                                height: parent.height * 0.6
                                width: height
                                visible: controller.testing
                                running: visible
                            }
                            onClicked: controller.testConnection()
                        }
                        PrimaryButton {
                            objectName: "addManualButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: qsTr("Add Printer")
                            font.capitalization: Font.MixedCase
                            leftPadding: AppTheme.spaceSm
                            rightPadding: AppTheme.spaceSm
                            onClicked: controller.addManualNetworkPrinter()
                        }
                    }
                }
            }

            RowLayout {
                visible: controller.isNetwork
                Layout.fillWidth: true
                spacing: AppTheme.spaceSm
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.hairline
                    color: AppTheme.divider
                }
                AppText {
                    text: qsTr("OR")
                    color: AppTheme.mutedText
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.hairline
                    color: AppTheme.divider
                }
            }

            SecondaryButton {
                objectName: "discoverButton"
                Layout.fillWidth: true
                text: qsTr("Auto-Discover Network Printers")
                // The drawer's width holds the whole label only as written.
                font.capitalization: Font.MixedCase
                onClicked: controller.discover()
            }

            // The printers found.
            ColumnLayout {
                objectName: "searchingIndicator"
                visible: controller.isDiscovering
                Layout.fillWidth: true
                spacing: AppTheme.spaceSm
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Searching for printers...")
                    color: AppTheme.mutedText
                }
            }
            ColumnLayout {
                objectName: "noPrintersFound"
                visible: !controller.isDiscovering && controller.found.count === 0
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "print_disabled"
                    size: AppTheme.iconLg
                    color: AppTheme.mutedText
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("No printers found")
                    textStyle: "bodyStrong"
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Try searching again or check your connection")
                    color: AppTheme.mutedText
                }
            }
            AppText {
                visible: !controller.isDiscovering && controller.found.count > 0
                text: qsTr("Found Printers")
                textStyle: "bodyStrong"
            }
            Repeater {
                model: controller.isDiscovering ? null : controller.found
                delegate: Card {
                    id: foundCard
                    required property string printerId
                    required property string deviceName
                    required property string address
                    objectName: "foundPrinter_" + printerId
                    Layout.fillWidth: true
                    elevated: false
                    implicitHeight: foundColumn.implicitHeight + 2 * padding

                    ColumnLayout {
                        id: foundColumn
                        width: parent.width
                        spacing: AppTheme.spaceXs
                        RowLayout {
                            spacing: AppTheme.spaceSm
                            Icon {
                                name: "print"
                                color: AppTheme.onSurface
                            }
                            ColumnLayout {
                                spacing: 0
                                AppText {
                                    text: foundCard.deviceName
                                    textStyle: "bodyStrong"
                                }
                                AppText {
                                    visible: foundCard.address.length > 0
                                    text: foundCard.address
                                    color: AppTheme.mutedText
                                }
                            }
                        }
                        PrimaryButton {
                            objectName: "addFoundPrinter"
                            Layout.fillWidth: true
                            text: qsTr("Add Printer")
                            onClicked: controller.addFoundPrinter(foundCard.printerId)
                        }
                    }
                }
            }
        }
    }
}

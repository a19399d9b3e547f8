pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The configured printers of the kiosk as cards, each with its purpose, kitchen, paper and
// width, a test print and the way to take it off the kiosk; "Add Printer" opens the drawer
// that finds and adds printers.
Rectangle {
    id: root
    objectName: "PrinterSettingsScreen"
    color: AppTheme.background

    PrinterSettingsController {
        id: printerPage
    }

    Component.onCompleted: printerPage.start()

    Flickable {
        id: scroller
        objectName: "printerSettingsScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl + addButton.height
        clip: true

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: scroller.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceLg

            Card {
                objectName: "noPrintersCard"
                visible: printerPage.printers.count === 0
                width: parent.width
                elevated: false

                Column {
                    width: parent.width
                    spacing: AppTheme.spaceSm

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "print"
                        size: AppTheme.iconXl
                        color: AppTheme.mutedText
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("No Printers Configured")
                        textStyle: "title"
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Discover and connect printers below")
                        color: AppTheme.mutedText
                    }
                }
            }

            Row {
                objectName: "configuredPrintersHeading"
                visible: printerPage.printers.count > 0
                spacing: AppTheme.spaceSm

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "print"
                    color: AppTheme.onBackground
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Configured Printers")
                    textStyle: "title"
                }
                Badge {
                    objectName: "printerCountBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(printerPage.printers.count)
                    color: AppTheme.successFill
                    foreground: AppTheme.onAccentFill
                }
            }

            Repeater {
                objectName: "printerCards"
                model: printerPage.printers

                delegate: PrinterCard {
                    width: column.width
                    controller: printerPage
                }
            }
        }
    }

    AppButton {
        id: addButton
        objectName: "addPrinterButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceLg
        text: qsTr("Add Printer")
        iconName: "add"
        onClicked: printerPage.openAddPrinterDrawer()
    }
}

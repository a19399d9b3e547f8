pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The configured printers of the kiosk as cards, each with its purpose, kitchen, paper and
// width, a test print and the way to take it off the kiosk; "Add Printer" opens the drawer
// that finds and adds printers.
Rectangle {
    id: root
    objectName: "PrinterSettingsScreen"
    color: AppTheme.surface

    PrinterSettingsController {
        id: printerPage
    }

    Component.onCompleted: printerPage.start()

    // A list without rows shows no heading: the empty card stands in its place.
    Card {
        objectName: "noPrintersCard"
        visible: printerPage.printers.count === 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceXl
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

    // The heading above the cards, while there are cards.
    Row {
        id: heading
        objectName: "configuredPrintersHeading"
        visible: printerPage.printers.count > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: AppTheme.spaceXl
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

    // The cards scroll below the heading; only the cards in sight are made.
    ListView {
        id: scroller
        objectName: "printerSettingsScroller"
        anchors.top: heading.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: AppTheme.spaceXl
        anchors.rightMargin: AppTheme.spaceXl
        topMargin: AppTheme.spaceLg
        bottomMargin: AppTheme.spaceXl + addButton.height
        spacing: AppTheme.spaceLg
        clip: true
        model: printerPage.printers

        delegate: PrinterCard {
            width: scroller.width
            controller: printerPage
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

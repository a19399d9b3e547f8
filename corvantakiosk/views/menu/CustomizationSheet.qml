pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The customisation sheet: the product's choices in section cards, a running price and the
// add button. Its state is made by the opener and holds every price shown here.
Item {
    id: root
    objectName: "customizationSheet"

    property CustomizationSheetState sheet: null

    implicitWidth: AppTheme.windowWidth * 0.7
    implicitHeight: AppTheme.windowHeight * 0.6

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.radiusLg
        color: AppTheme.surface
    }

    SheetHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spaceLg
        title: qsTr("Customize Your Order")
        subtitle: root.sheet ? root.sheet.productName : ""
        subtitleObjectName: "sheetProductName"
    }

    Flickable {
        id: scroller
        objectName: "sheetScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.margins: AppTheme.spaceLg
        contentHeight: rows.implicitHeight
        clip: true

        Column {
            id: rows
            width: scroller.width

            Repeater {
                model: root.sheet ? root.sheet.rows : null
                delegate: SheetOptionRow {
                    width: parent ? parent.width : 0
                    onTapped: (index) => root.sheet.tap(index)
                    onCleared: (index) => root.sheet.clear(index)
                    onHalfHalfChosen: (on) => root.sheet.setHalfHalfMode(on)
                }
            }
        }
    }

    SheetScrollHint {
        flickable: scroller
    }

    Column {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceLg
        spacing: AppTheme.spaceSm

        AppText {
            objectName: "unmetMessage"
            visible: root.sheet !== null && root.sheet.unmetMessage.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.sheet ? root.sheet.unmetMessage : ""
            textStyle: "bodyStrong"
            color: AppTheme.accentText
        }
        PrimaryButton {
            objectName: "sheetAdd"
            width: parent.width
            text: root.sheet ? root.sheet.buttonText : ""
            enabled: root.sheet !== null && root.sheet.canAdd && !root.sheet.busy
            onClicked: root.sheet.addToCart()
        }
    }
}

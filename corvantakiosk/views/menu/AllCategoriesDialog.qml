pragma ComponentBehavior: Bound

import QtQuick
import Corvanta
import Kiosk.Platform

// Every category in one dialog: a tap on a card closes it with that category's id; the close
// button (or a tap outside) closes it without one. The highlight is the category selected when
// the dialog opened.
Rectangle {
    id: root
    objectName: "AllCategoriesDialog"

    property string selectedId: ""
    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property real maxWidth: AppTheme.windowWidth * 0.9
    readonly property real maxHeight: AppTheme.windowHeight * 0.8

    implicitWidth: maxWidth
    implicitHeight: Math.min(maxHeight, header.height + flow.implicitHeight + 3 * AppTheme.spaceLg)
    radius: AppTheme.radiusLg
    color: AppTheme.card

    SheetHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceLg
        title: qsTr("All categories")
        closeObjectName: "allCategoriesClose"
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceLg
        contentHeight: flow.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Flow {
            id: flow
            // Every card as tall as the tallest, so that a name-only card lines up with the
            // cards with pictures beside it.
            property real tallest: 0
            width: parent.width
            spacing: AppTheme.spaceSm
            Repeater {
                model: root.menu ? root.menu.categoryModel : null
                delegate: CategoryCard {
                    required property bool isSpecialGroup
                    objectName: "allCategoriesCard_" + entryId
                    specialGroup: isSpecialGroup
                    selected: entryId === root.selectedId
                    imageSize: AppTheme.tileMd
                    fontSize: AppTheme.textLabel
                    height: Math.max(implicitHeight, flow.tallest)
                    onImplicitHeightChanged: flow.tallest = Math.max(flow.tallest, implicitHeight)
                    Component.onCompleted: flow.tallest = Math.max(flow.tallest, implicitHeight)
                    onClicked: Platform.notices.closeTop(entryId)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The sub-categories of the selected category, at the right of the product grid: "All", then
// one entry per sub-category with products. No room at all when there is none to offer.
Rectangle {
    id: root
    objectName: "SubCategoryPanel"

    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property bool shown: menu !== null && menu.subCategoryModel.count > 0

    visible: shown
    width: shown ? AppTheme.sidePanelWidth : 0
    color: AppTheme.card

    Rectangle {
        anchors.left: parent.left
        width: AppTheme.hairline
        height: parent.height
        color: AppTheme.divider
    }

    component Entry: SelectableTile {
        id: entry
        look: "solid"
        restColor: AppTheme.serviceBackground
        restBorder: AppTheme.divider
        cornerRadius: AppTheme.radiusSm
        height: Math.max(AppTheme.controlHeightLg, entry.implicitContentHeight + 2 * AppTheme.spaceSm)
        contentItem: AppText {
            text: entry.text
            leftPadding: AppTheme.spaceSm
            rightPadding: AppTheme.spaceSm
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textStyle: "label"
            font.weight: entry.selected ? Font.Bold : Font.DemiBold
            color: entry.selected ? AppTheme.onAccentFill : AppTheme.darkGreyText
        }
    }

    Flickable {
        objectName: "subCategoryList"
        anchors.fill: parent
        anchors.margins: AppTheme.spaceXs
        anchors.leftMargin: AppTheme.spaceXs + AppTheme.hairline
        contentHeight: entries.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: entries
            width: parent.width
            spacing: AppTheme.spaceXs

            Entry {
                objectName: "subCategory_all"
                width: entries.width
                text: qsTr("All")
                selected: root.menu !== null && root.menu.selectedSubCategoryId.length === 0
                onClicked: {
                    if (root.menu && root.menu.selectedSubCategoryId.length > 0)
                        root.menu.selectSubCategory(root.menu.selectedSubCategoryId)
                }
            }
            Repeater {
                model: root.shown ? root.menu.subCategoryModel : null
                delegate: Entry {
                    required property string entryId
                    required property string name
                    objectName: "subCategory_" + entryId
                    width: entries.width
                    text: name
                    selected: root.menu !== null && root.menu.selectedSubCategoryId === entryId
                    onClicked: if (root.menu) root.menu.selectSubCategory(entryId)
                }
            }
        }
    }
}

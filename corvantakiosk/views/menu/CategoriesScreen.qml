pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The vertical category list: one tile per entry (picture, then the name on as many lines as
// it needs), sized from the list's width. A tap selects the category.
Rectangle {
    id: root
    objectName: "CategoriesScreen"

    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property var sizes: sizer.listSizes(width)

    color: AppTheme.card

    MenuPageController { id: sizer }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: AppTheme.divider
    }

    BusyIndicator {
        objectName: "categoriesLoading"
        visible: root.menu !== null && root.menu.isLoadingCategories
        running: visible
        anchors.centerIn: parent
        Material.accent: AppTheme.menuAccent
    }
    AppText {
        objectName: "categoriesError"
        visible: root.menu !== null && !root.menu.isLoadingCategories && root.menu.errorMessage.length > 0
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceMd
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("Error: ") + (root.menu ? root.menu.errorMessage : "")
        color: AppTheme.error
    }

    ListView {
        id: list
        objectName: "categoryList"
        visible: root.menu !== null && !root.menu.isLoadingCategories && root.menu.errorMessage.length === 0
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: root.sizes.padding
        bottomMargin: root.sizes.padding
        spacing: root.sizes.spacing
        model: root.menu ? root.menu.categoryModel : null

        delegate: AbstractButton {
            id: entry
            required property string entryId
            required property string name
            required property string thumb
            required property bool isSpecialGroup
            readonly property bool selected: root.menu !== null && root.menu.selectedCategoryId === entryId

            objectName: "categoryEntry_" + entryId
            x: root.sizes.margin
            width: list.width - 2 * root.sizes.margin
            padding: root.sizes.padding
            topPadding: root.sizes.padding + Math.max(0, (root.sizes.minHeight - implicitContentHeight) / 2 - root.sizes.padding)
            height: Math.max(root.sizes.minHeight, implicitContentHeight + 2 * root.sizes.padding)
            Accessible.name: name
            onClicked: if (root.menu) root.menu.selectCategory(entryId)

            background: Rectangle {
                radius: root.sizes.radius
                color: entry.down ? AppTheme.menuAccentBorder
                                  : (entry.selected ? AppTheme.menuAccentTint : AppTheme.card)
                border.width: entry.selected ? 2 : 1
                border.color: entry.selected ? AppTheme.menuAccent : AppTheme.divider
                Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
            }
            contentItem: Column {
                spacing: root.sizes.gap

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.sizes.tile
                    height: root.sizes.tile
                    radius: 0.8 * root.sizes.radius
                    color: AppTheme.card
                    border.width: 1
                    border.color: entry.selected ? AppTheme.menuAccentBorder : AppTheme.divider
                    clip: true
                    CategoryPicture {
                        anchors.centerIn: parent
                        entryId: entry.entryId
                        name: entry.name
                        thumb: entry.thumb
                        specialGroup: entry.isSpecialGroup
                        selected: entry.selected
                        side: root.sizes.tile
                        radius: 0.8 * root.sizes.radius
                        fallback: "tile"
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    spacing: AppTheme.spaceXs / 2
                    Icon {
                        visible: entry.isSpecialGroup
                        name: "star"
                        size: root.sizes.font
                        color: AppTheme.specialGroupAmber
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        objectName: "categoryName"
                        width: Math.min(implicitWidth, entry.availableWidth - (entry.isSpecialGroup ? root.sizes.font + AppTheme.spaceXs : 0))
                        text: entry.name
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: root.sizes.font
                        font.weight: entry.selected ? Font.ExtraBold : Font.Bold
                        color: entry.selected ? AppTheme.menuAccent : AppTheme.darkGreyText
                    }
                }
            }
        
        }
    }
}

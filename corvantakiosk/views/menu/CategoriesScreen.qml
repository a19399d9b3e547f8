pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The vertical category list: one tile per entry (picture, then the name on as many lines as
// it needs), sized from the list's width. A tap selects the category.
Rectangle {
    id: root
    objectName: "CategoriesScreen"

    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property var sizes: sizer.listSizes(width, AppTheme.textCaption)

    color: AppTheme.card

    MenuPageController { id: sizer }

    Rectangle {
        anchors.right: parent.right
        width: AppTheme.hairline
        height: parent.height
        color: AppTheme.divider
    }

    StatusView {
        name: "categories"
        anchors.fill: parent
        model: root.menu ? root.menu.categoryModel : null
        onRetry: if (root.menu) root.menu.reloadMenu()
    }

    ListView {
        id: list
        objectName: "categoryList"
        visible: count > 0
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: root.sizes.padding
        bottomMargin: root.sizes.padding
        spacing: root.sizes.spacing
        model: root.menu ? root.menu.categoryModel : null

        delegate: SelectableTile {
            id: entry
            required property string entryId
            required property string name
            required property string thumb
            required property bool isSpecialGroup

            objectName: "categoryEntry_" + entryId
            selected: root.menu !== null && root.menu.selectedCategoryId === entryId
            x: root.sizes.margin
            width: list.width - 2 * root.sizes.margin
            padding: root.sizes.padding
            topPadding: root.sizes.padding + Math.max(0, (root.sizes.minHeight - implicitContentHeight) / 2 - root.sizes.padding)
            height: Math.max(root.sizes.minHeight, implicitContentHeight + 2 * root.sizes.padding)
            cornerRadius: root.sizes.radius
            restBorder: AppTheme.divider
            text: name
            onClicked: if (root.menu) root.menu.selectCategory(entryId)

            contentItem: Column {
                spacing: root.sizes.gap

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.sizes.tile
                    height: root.sizes.tile
                    radius: 0.8 * root.sizes.radius
                    color: AppTheme.card
                    border.width: AppTheme.hairline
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
                        color: entry.selected ? AppTheme.accentText : AppTheme.darkGreyText
                    }
                }
            }
        }
    }
}

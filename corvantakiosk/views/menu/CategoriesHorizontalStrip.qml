pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The category strip across the page: a scrolling band of category cards, a divider and the
// "All (n)" button that opens the dialog with every category. After each change of the
// selection (and once when the strip is made) the selected card is brought to the middle of
// the band once the next frame is drawn.
Rectangle {
    id: root
    objectName: "CategoriesHorizontalStrip"

    property MenuPageController controller
    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property var sizes: controller ? controller.stripSizes(width, AppTheme.textCaption) : ({})
    readonly property bool loading: menu !== null && menu.isLoadingCategories
    readonly property bool failed: menu !== null && !loading && menu.errorMessage.length > 0
        && menu.categoryModel.count === 0
    // Category id -> the card laid out for it (a card that went away reads as null).
    property var locators: ({})
    property string revealId: ""
    property bool revealPending: false
    readonly property string allText: qsTr("All (%1)").arg(menu ? menu.categoryModel.count : 0)

    implicitHeight: loading || failed ? AppTheme.controlHeight + AppTheme.iconLg + 2 * AppTheme.spaceSm
        : band.height + 2 * AppTheme.spaceSm + AppTheme.hairline
    height: implicitHeight
    color: AppTheme.card

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: AppTheme.hairline
        color: AppTheme.divider
    }

    StatusView {
        name: "categories"
        anchors.fill: parent
        visible: root.loading || root.failed
        model: root.menu ? root.menu.categoryModel : null
        onRetry: if (root.menu) root.menu.reloadMenu()
    }

    Item {
        visible: !root.loading && !root.failed
        anchors.fill: parent
        anchors.bottomMargin: AppTheme.hairline

        ListView {
            id: band
            objectName: "categoryStrip"
            anchors.left: parent.left
            anchors.right: divider.left
            anchors.leftMargin: root.sizes.margin
            anchors.rightMargin: root.sizes.margin
            anchors.verticalCenter: parent.verticalCenter
            height: root.sizes.image + 2 * AppTheme.spaceSm + 2 * root.sizes.font + AppTheme.spaceXs
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            cacheBuffer: 100000
            spacing: root.sizes.after
            model: root.menu ? root.menu.categoryModel : null

            delegate: CategoryCard {
                id: stripCard
                required property bool isSpecialGroup

                height: band.height
                specialGroup: isSpecialGroup
                selected: root.menu !== null && root.menu.selectedCategoryId === entryId
                imageSize: root.sizes.image
                fontSize: root.sizes.font
                cornerRadius: root.sizes.radius
                onClicked: if (root.menu) root.menu.selectCategory(entryId)
                Component.onCompleted: root.locate(entryId, stripCard)
            }

            NumberAnimation {
                id: scroll
                target: band
                property: "contentX"
                duration: AppTheme.motionMedium
                easing.type: Easing.OutCubic
            }
        }

        Rectangle {
            id: divider
            anchors.right: allButton.left
            anchors.rightMargin: root.sizes.margin
            anchors.verticalCenter: parent.verticalCenter
            width: AppTheme.hairline
            height: root.sizes.image + AppTheme.spaceLg
            color: AppTheme.divider
        }

        SelectableTile {
            id: allButton
            objectName: "allCategoriesButton"
            anchors.right: parent.right
            anchors.rightMargin: root.sizes.margin
            anchors.verticalCenter: parent.verticalCenter
            padding: AppTheme.spaceSm
            topPadding: Math.max(AppTheme.spaceSm, (height - implicitContentHeight) / 2)
            implicitHeight: implicitContentHeight + 2 * AppTheme.spaceSm
            width: Math.max(AppTheme.tileMd, implicitContentWidth + leftPadding + rightPadding)
            height: root.sizes.image + AppTheme.spaceLg
            cornerRadius: root.sizes.radius
            restColor: AppTheme.serviceBackground
            text: root.allText
            onClicked: if (root.controller) root.controller.openAllCategories()
            contentItem: Column {
                spacing: AppTheme.spaceXs / 2
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "apps"
                    size: 1.4 * root.sizes.font
                    color: AppTheme.darkGreyText
                }
                AppText {
                    objectName: "allCategoriesLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.allText
                    font.pixelSize: root.sizes.font
                    font.weight: Font.DemiBold
                    color: AppTheme.darkGreyText
                }
            }
        }
    }

    // Keeps the card laid out for a category id.
    function locate(id, card) {
        locators[id] = card
    }

    // Brings the card of `id` to the middle of the band once the next frame is drawn.
    function reveal(id: string) {
        revealId = id
        revealPending = true
    }

    function revealNow() {
        revealPending = false
        const card = locators[revealId]
        if (!visible || !card || band.contentWidth <= band.width)
            return
        const target = card.x + card.width / 2 - band.width / 2
        const low = band.originX
        const high = band.originX + band.contentWidth - band.width
        scroll.stop()
        scroll.from = band.contentX
        scroll.to = Math.max(low, Math.min(high, target))
        scroll.start()
    }

    Connections {
        target: root.Window.window
        enabled: root.revealPending
        function onFrameSwapped() { root.revealNow() }
    }
    Connections {
        target: root.menu
        function onSelectedCategoryIdChanged() { root.reveal(root.menu.selectedCategoryId) }
    }
    Component.onCompleted: if (menu) reveal(menu.selectedCategoryId)
}

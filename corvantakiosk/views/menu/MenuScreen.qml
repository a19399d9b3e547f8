import QtQuick
import Corvanta

// The menu page: the header (logo, search, filters, start over), the categories as a column at
// the left or a strip across the top as the kiosk's layout says, the product grid with the
// sub-category column at its right, and the cart bar.
Rectangle {
    id: root
    objectName: "MenuScreen"

    readonly property bool horizontal: CategoryDisplayController !== null
        && CategoryDisplayController.isHorizontal

    color: AppTheme.serviceBackground

    MenuPageController {
        id: page
        menu: MenuLocator.menu
    }

    MenuHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        controller: page
    }

    Loader {
        id: catalogue
        objectName: "menuCatalogue"
        anchors.top: header.bottom
        anchors.bottom: bar.top
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: root.horizontal ? horizontalLayout : verticalLayout
        onLoaded: item.controller = page
    }

    Component {
        id: horizontalLayout
        Item {
            id: horizontalArea
            property MenuPageController controller
            CategoriesHorizontalStrip {
                id: strip
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                controller: horizontalArea.controller
            }
            ProductsArea {
                anchors.top: strip.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                controller: horizontalArea.controller
            }
        }
    }

    Component {
        id: verticalLayout
        Item {
            id: verticalArea
            property MenuPageController controller
            CategoriesScreen {
                id: column
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                width: verticalArea.width / 4
            }
            ProductsArea {
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: column.right
                anchors.right: parent.right
                controller: verticalArea.controller
            }
        }
    }

    CartBottomBar {
        id: bar
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
    }
}

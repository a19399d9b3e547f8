pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The product grid: the list's status (a spinner while the first products load, the load
// error while there is nothing to show, or the empty message), or the cards. Cells are built
// as the grid scrolls and reused; each card reads its product and its quantity in the cart
// from its row.
Rectangle {
    id: root
    objectName: "ProductsScreen"

    property MenuPageController controller
    readonly property var layout: controller ? controller.gridLayout(width) : ({"columns": 2, "gap": 8})

    color: AppTheme.serviceBackground

    MenuGridModel {
        id: rows
        products: MenuLocator.menu ? MenuLocator.menu.productModel : null
    }

    StatusView {
        id: status
        name: "products"
        anchors.fill: parent
        model: MenuLocator.menu ? MenuLocator.menu.productModel : null
        emptyText: root.controller ? root.controller.emptyMessage : ""
        onRetry: if (MenuLocator.menu) MenuLocator.menu.reloadMenu()
    }

    GridView {
        id: grid
        objectName: "productGrid"
        visible: status.state_ === "content"
        anchors.fill: parent
        anchors.leftMargin: root.layout.gap
        topMargin: root.layout.gap
        bottomMargin: root.layout.gap
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: (root.width - root.layout.gap) / root.layout.columns
        cellHeight: (cellWidth - root.layout.gap) * 4 / 3 + root.layout.gap
        model: rows

        delegate: Item {
            id: cell
            required property var product
            required property int quantityInCart

            width: grid.cellWidth
            height: grid.cellHeight
            ProductCard {
                width: cell.width - root.layout.gap
                height: cell.height - root.layout.gap
                product: cell.product
                quantity: cell.quantityInCart
            }
        }
    }

    BusyIndicator {
        objectName: "productsMoreLoading"
        visible: root.controller !== null && root.controller.cornerSpinner
        running: visible
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: AppTheme.spaceXs
        width: AppTheme.iconSm
        height: width
        padding: 0
        Material.accent: AppTheme.accentFill
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The product grid: a spinner while the first products load, the load error while there is
// nothing to show, the cards, or the empty message. Cells are built as the grid scrolls and
// reused; each card reads its product and its quantity in the cart from its row.
Rectangle {
    id: root
    objectName: "ProductsScreen"

    property MenuPageController controller
    readonly property var layout: controller ? controller.gridLayout(width) : ({"columns": 2, "gap": 8})
    readonly property string state_: controller ? controller.gridState : "empty"

    color: AppTheme.serviceBackground

    MenuGridModel {
        id: rows
        products: MenuLocator.menu ? MenuLocator.menu.productModel : null
    }

    BusyIndicator {
        objectName: "productsLoading"
        visible: root.state_ === "loading"
        running: visible
        anchors.centerIn: parent
        width: AppTheme.iconLg * 1.5
        height: width
        Material.accent: AppTheme.menuAccent
    }
    AppText {
        objectName: "productsError"
        visible: root.state_ === "error"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceLg
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.controller ? root.controller.errorText : ""
        color: AppTheme.error
    }
    AppText {
        objectName: "productsEmpty"
        visible: root.state_ === "empty"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spaceLg
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.controller ? root.controller.emptyMessage : ""
        textStyle: root.width >= 600 ? "body" : "label"
        color: AppTheme.mutedText
    }

    GridView {
        id: grid
        objectName: "productGrid"
        visible: root.state_ === "grid"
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
        anchors.margins: 8
        width: 20
        height: 20
        padding: 0
        Material.accent: AppTheme.menuAccent
    }
}

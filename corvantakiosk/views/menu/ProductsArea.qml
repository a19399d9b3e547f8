import QtQuick
import Corvanta

// The product grid with the sub-category column at its right (which takes no room when the
// selected category offers no sub-categories).
Item {
    id: root

    property MenuPageController controller

    ProductsScreen {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: panel.left
        controller: root.controller
    }
    SubCategoryPanel {
        id: panel
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
    }
}

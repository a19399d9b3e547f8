import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The picture of a category entry: the all-categories sign for "All Items", the amber
// special-group sign for a group without a picture, the category's picture, or what stands in
// for it. `fallback` says what a category without a picture (or whose picture fails) shows:
// "tile" (its visual tile) or "dish" (the generic dish, tinted).
Item {
    id: root

    property string entryId: ""
    property string name: ""
    property string thumb: ""
    property bool specialGroup: false
    property bool selected: false
    property real side: 60
    property real radius: 0
    property string fallback: "tile"

    readonly property bool allItems: entryId === MenuVisuals.allItemsId
    readonly property bool signOnly: allItems || (specialGroup && thumb.length === 0)
    readonly property bool failed: picture.status === Image.Error

    width: side
    height: side

    Icon {
        objectName: "categorySign"
        visible: root.signOnly || (root.failed && root.specialGroup)
        anchors.centerIn: parent
        name: root.allItems ? "apps" : "star"
        size: root.side / 2
        color: root.allItems ? (root.selected ? AppTheme.menuAccent : AppTheme.darkGreyText)
                             : AppTheme.specialGroupAmber
    }
    Image {
        id: picture
        objectName: "categoryThumb"
        visible: !root.signOnly && root.thumb.length > 0 && status === Image.Ready
        anchors.fill: parent
        source: !root.signOnly && root.thumb.length > 0 ? root.thumb : ""
        asynchronous: true
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.ceil(root.side)
    }
    BusyIndicator {
        visible: root.fallback === "tile" && picture.status === Image.Loading
        running: visible
        anchors.centerIn: parent
        width: root.side * 0.4
        height: width
        Material.accent: AppTheme.menuAccent
    }
    CategoryVisualTile {
        visible: root.fallback === "tile" && !root.signOnly && !root.specialGroup
            && (root.thumb.length === 0 || root.failed)
        name: root.name
        side: root.side
        radius: root.radius
    }
    Image {
        objectName: "categoryDish"
        visible: root.fallback === "dish" && !root.specialGroup && root.failed
        anchors.centerIn: parent
        width: root.side / 2
        height: root.side / 2
        source: visible ? MenuVisuals.asset("images/dish.png") : ""
        fillMode: Image.PreserveAspectFit
        opacity: root.selected ? 1 : 0.7
    }
}

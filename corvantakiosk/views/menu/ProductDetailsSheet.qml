pragma ComponentBehavior: Bound

import QtQuick
import Corvanta
import Kiosk.Platform

// One product in full: picture, name with the veg mark, price, spice level, description and
// the sizes with their prices. It only informs; the close button or a drag closes it.
Item {
    id: root
    objectName: "ProductDetailsSheet"

    property var product

    // The room above the panel for the round close button.
    readonly property real closeRoom: AppTheme.spaceXxl + AppTheme.spaceSm + AppTheme.touchTarget / 2
    implicitWidth: AppTheme.windowWidth
    // Its tallest from the start: the content grows as it is laid out, and the sheet's place
    // on the screen is fixed when it opens.
    implicitHeight: AppTheme.windowHeight * 0.75 + closeRoom

    ProductCardController {
        id: details
        product: root.product
    }

    IconButton {
        objectName: "detailsClose"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        fill: AppTheme.scrim
        iconName: "close"
        iconColor: AppTheme.onShade
        onClicked: Platform.notices.closeTop()
    }
    BottomSheetFrame {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height - root.closeRoom
        contentWidth: width

        Flickable {
            width: parent.width
            height: panel.bodyHeight
            contentHeight: content.implicitHeight + 2 * AppTheme.spaceLg
            boundsBehavior: Flickable.DragOverBounds
            clip: true

            Column {
                id: content
                width: parent.width
                spacing: AppTheme.spaceMd

                ProductPicture {
                    objectName: "detailsPicture"
                    visible: details.thumb.length > 0
                    width: parent.width
                    height: visible ? AppTheme.pictureBannerHeight : 0
                    radius: AppTheme.radiusLg
                    source: details.thumb
                }
                Column {
                    x: AppTheme.spaceXl
                    width: parent.width - 2 * AppTheme.spaceXl
                    spacing: AppTheme.spaceSm

                    Row {
                        spacing: AppTheme.spaceSm
                        width: parent.width
                        AppText {
                            objectName: "detailsName"
                            width: Math.min(implicitWidth, parent.width - AppTheme.iconMd - parent.spacing)
                            text: details.name
                            textStyle: "title"
                            wrapMode: Text.Wrap
                            color: AppTheme.onSurface
                        }
                        Rectangle {
                            objectName: "detailsVegMark"
                            visible: details.detailsVegMark
                            width: AppTheme.iconSm
                            height: width
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppTheme.card
                            border.width: AppTheme.borderSelected
                            border.color: details.vegetarian ? AppTheme.vegMark : AppTheme.nonVegMark
                            Rectangle {
                                anchors.centerIn: parent
                                width: parent.width / 2
                                height: width
                                radius: width / 2
                                color: parent.border.color
                            }
                        }
                    }
                    AppText {
                        objectName: "detailsPrice"
                        visible: text.length > 0
                        text: details.detailsPriceText
                        textStyle: "bodyLarge"
                        font.weight: Font.Bold
                        color: details.choiceUnavailable ? AppTheme.mutedText : AppTheme.accentText
                    }
                    SpiceLevelIndicator {
                        level: details.spiceLevel
                        size: AppTheme.textCaption
                    }
                    AppText {
                        objectName: "detailsDescription"
                        width: parent.width
                        visible: text.length > 0
                        text: details.description
                        wrapMode: Text.Wrap
                        color: AppTheme.mutedText
                    }
                    AppText {
                        visible: details.hasSizes
                        text: qsTr("Available Sizes")
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                    Flow {
                        visible: details.hasSizes
                        width: parent.width
                        spacing: AppTheme.spaceSm
                        Repeater {
                            model: details.sizeChips
                            delegate: Badge {
                                required property string modelData
                                objectName: "sizeChip"
                                text: modelData
                            }
                        }
                    }
                }
            }
        }
    }
}

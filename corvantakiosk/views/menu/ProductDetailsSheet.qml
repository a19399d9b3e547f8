pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta
import Kiosk.Platform

// One product in full: picture, name with the veg mark, price, spice level, description and
// the sizes with their prices. It only informs; the close button or a drag closes it.
Item {
    id: root
    objectName: "ProductDetailsSheet"

    property var product

    readonly property real screenHeight: Window.height > 0 ? Window.height : 800
    implicitWidth: Window.width > 0 ? Window.width : 800
    // Its tallest from the start: the content grows as it is laid out, and the sheet's place
    // on the screen is fixed when it opens.
    implicitHeight: screenHeight * 0.75 + 60 + AppTheme.touchTarget / 2

    ProductCardController {
        id: details
        product: root.product
    }

    Rectangle {
        objectName: "detailsClose"
        width: AppTheme.touchTarget
        height: width
        radius: width / 2
        color: AppTheme.scrim
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        Icon {
            anchors.centerIn: parent
            name: "close"
            color: AppTheme.onPrimary
        }
        MouseArea {
            anchors.fill: parent
            onClicked: Platform.notices.closeTop()
        }
    }
    Rectangle {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height - 60 - AppTheme.touchTarget / 2
        radius: AppTheme.radiusLg
        color: AppTheme.card

        // Curved at the top only: square where it meets the bottom of the screen.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: panel.radius
            color: panel.color
        }
        Flickable {
            anchors.fill: parent
            contentHeight: content.implicitHeight + 2 * AppTheme.spaceLg
            boundsBehavior: Flickable.DragOverBounds
            clip: true

            Column {
                id: content
                width: parent.width
                spacing: AppTheme.spaceMd

                Item {
                    objectName: "detailsPicture"
                    visible: details.thumb.length > 0
                    width: parent.width
                    height: visible ? 240 : 0
                    clip: true
                    Rectangle {
                        anchors.fill: parent
                        color: AppTheme.menuPlaceholder
                        radius: AppTheme.radiusLg
                        Icon {
                            anchors.centerIn: parent
                            name: "restaurant_menu"
                            size: 72
                            color: AppTheme.mutedText
                        }
                    }
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: details.thumb
                        asynchronous: true
                        smooth: true
                        fillMode: Image.PreserveAspectCrop
                        opacity: status === Image.Ready ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 150 } }
                    }
                    Image {
                        anchors.fill: parent
                        visible: picture.status === Image.Error
                        source: visible ? MenuVisuals.asset("images/platter.png") : ""
                        fillMode: Image.PreserveAspectCrop
                    }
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
                            border.width: 2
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
                        color: details.choiceUnavailable ? AppTheme.mutedText : AppTheme.menuAccentDark
                    }
                    SpiceLevelIndicator {
                        level: details.spiceLevel
                        size: 18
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

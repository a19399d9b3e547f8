import QtQuick
import QtQuick.Controls
import Corvanta

// One product in the menu grid: picture, name, price line, spice level and the add controls,
// all sized from the width the grid gives. The grid gives the product and its quantity in the
// cart; the add flow and the states are the controller's.
Rectangle {
    id: root
    objectName: "productCard_" + card.productId

    property var product
    property int quantity: 0

    readonly property real w: width
    readonly property bool dimmed: card.choiceUnavailable

    implicitWidth: 240
    implicitHeight: card.cardHeight
    radius: AppTheme.radiusMd
    color: AppTheme.card
    border.width: 1
    border.color: AppTheme.divider
    opacity: dimmed ? 0.55 : 1
    clip: true

    ProductCardController {
        id: card
        product: root.product
        quantity: root.quantity
        cardWidth: root.width
    }

    Column {
        id: body
        width: parent.width

        Item {
            id: pictureArea
            objectName: "cardPicture"
            width: parent.width
            height: 0.65 * root.w
            clip: true

            Rectangle {
                anchors.fill: parent
                color: AppTheme.menuPlaceholder
                visible: card.pictureUrl.length === 0 || picture.status !== Image.Ready
                Icon {
                    anchors.centerIn: parent
                    name: "restaurant_menu"
                    size: pictureArea.height * 0.3
                    color: AppTheme.mutedText
                    visible: card.pictureUrl.length === 0 || picture.status === Image.Loading
                }
            }
            Image {
                id: picture
                anchors.fill: parent
                visible: card.pictureUrl.length > 0
                source: card.pictureUrl.length > 0 ? card.pictureUrl : ""
                asynchronous: true
                smooth: true
                mipmap: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: Math.ceil(pictureArea.width)
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: picture.opacity > 0 ? 100 : 200 } }
                onStatusChanged: if (status === Image.Error) card.reportPictureError(String(source), "not loaded")
            }
            Image {
                objectName: "cardPictureFallback"
                anchors.fill: parent
                visible: picture.status === Image.Error
                source: visible ? MenuVisuals.asset("images/platter.png") : ""
                fillMode: Image.PreserveAspectCrop
            }
            Rectangle {
                objectName: "cardVegMark"
                visible: card.cardVegMark
                width: AppTheme.iconSm * 0.6
                height: width
                radius: width / 2
                color: card.vegetarian ? AppTheme.vegMark : AppTheme.nonVegMark
                border.width: 2
                border.color: AppTheme.card
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: AppTheme.spaceSm
            }
        }
        Column {
            x: 0.05 * root.w
            width: root.w * 0.9
            topPadding: AppTheme.spaceXs
            spacing: AppTheme.spaceXs

            AppText {
                objectName: "cardName"
                width: parent.width
                height: 0.12 * root.w
                text: card.name
                textStyle: "bodyStrong"
                font.pixelSize: Math.max(14, Math.min(AppTheme.textBody, root.w * 0.065))
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: AppTheme.onSurface
            }
            Flow {
                width: parent.width
                spacing: AppTheme.spaceXs
                AppText {
                    objectName: "cardPrice"
                    width: Math.min(implicitWidth, parent.width)
                    text: card.priceText
                    textStyle: "bodyStrong"
                    font.pixelSize: Math.max(14, Math.min(AppTheme.textBody, root.w * 0.07))
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    color: card.choiceUnavailable ? AppTheme.mutedText : AppTheme.menuAccentDark
                }
                SpiceLevelIndicator {
                    level: card.spiceLevel
                    size: 16
                }
            }
            AppText {
                objectName: "cardCustomizable"
                visible: card.customizable && !card.choiceUnavailable
                text: qsTr("Customizable")
                textStyle: "caption"
                color: AppTheme.mutedText
            }
        }
    }
    MouseArea {
        objectName: "cardBody"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: controls.top
        onClicked: card.openDetails()
    }

    Item {
        id: controls
        objectName: "cardControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 0.05 * root.w
        anchors.bottomMargin: card.outOfStock ? 40 + 0.04 * root.w : 0.04 * root.w
        height: Math.max(AppTheme.touchTargetMin, 0.2 * root.w)

        Rectangle {
            objectName: "cardUnavailable"
            visible: card.controls === "unavailable"
            anchors.fill: parent
            radius: AppTheme.radiusSm
            color: AppTheme.menuPlaceholder
            AppText {
                anchors.centerIn: parent
                text: qsTr("Unavailable")
                textStyle: "label"
                color: AppTheme.mutedText
            }
        }
        Rectangle {
            objectName: "cardAdd"
            visible: card.controls === "add"
            anchors.fill: parent
            radius: AppTheme.radiusSm
            color: addArea.pressed ? AppTheme.menuAccentTint : AppTheme.card
            border.width: 2
            border.color: AppTheme.menuAccent
            Row {
                anchors.centerIn: parent
                spacing: AppTheme.spaceXs
                AppText {
                    objectName: "cardAddText"
                    text: card.checking ? qsTr("Checking…") : qsTr("Add to Cart")
                    textStyle: "label"
                    font.weight: Font.Bold
                    color: AppTheme.menuAccent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    objectName: "cardEditMark"
                    visible: card.customizable
                    name: "edit"
                    size: AppTheme.iconSm * 0.8
                    color: AppTheme.menuAccent
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: addArea
                anchors.fill: parent
                onClicked: card.add()
            }
        }
        Rectangle {
            objectName: "cardStepper"
            visible: card.controls === "stepper"
            anchors.fill: parent
            radius: AppTheme.radiusSm
            color: AppTheme.menuAccent

            MouseArea {
                objectName: "cardMinus"
                width: parent.width / 3
                height: parent.height
                onClicked: card.remove()
                Icon { anchors.centerIn: parent; name: "remove"; color: AppTheme.onPrimary }
            }
            AppText {
                objectName: "cardQuantity"
                anchors.centerIn: parent
                text: card.checking ? qsTr("…") : root.quantity
                textStyle: "bodyStrong"
                color: AppTheme.onPrimary
            }
            MouseArea {
                objectName: "cardPlus"
                anchors.right: parent.right
                width: parent.width / 3
                height: parent.height
                onClicked: card.add()
                Icon { anchors.centerIn: parent; name: "add"; color: AppTheme.onPrimary }
            }
        }
    }

    Rectangle {
        objectName: "cardOutOfStock"
        visible: card.outOfStock
        anchors.fill: parent
        radius: root.radius
        color: AppTheme.outOfStockShade
        Rectangle {
            anchors.centerIn: parent
            width: outLabel.implicitWidth + 2 * AppTheme.spaceMd
            height: outLabel.implicitHeight + AppTheme.spaceSm
            radius: height / 2
            color: AppTheme.frostedPill
            AppText {
                id: outLabel
                anchors.centerIn: parent
                text: qsTr("Out of Stock")
                textStyle: "bodyStrong"
                font.weight: Font.Bold
                color: AppTheme.onPrimary
            }
        }
        // Swallows every tap: an out-of-stock card does nothing.
        MouseArea {
            anchors.fill: parent
        }
    }
}

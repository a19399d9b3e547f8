import QtQuick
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

    implicitWidth: AppTheme.tileMinWidth * 1.6
    implicitHeight: card.cardHeight
    radius: AppTheme.radiusMd
    color: AppTheme.card
    border.width: AppTheme.hairline
    border.color: AppTheme.divider
    opacity: dimmed ? 0.55 : 1
    clip: true

    ProductCardController {
        id: card
        product: root.product
        quantity: root.quantity
        cardWidth: root.width
    }

    readonly property real nameSize: Math.max(AppTheme.textCaption, Math.min(AppTheme.textBody, root.w * 0.09))

    FontMetrics {
        id: nameMetrics
        font.family: AppTheme.bodyFont
        font.pixelSize: root.nameSize
        font.weight: Font.Bold
    }

    // The picture takes what the texts and the controls leave.
    Item {
        id: pictureArea
        objectName: "cardPicture"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: info.top

        ProductPicture {
            anchors.fill: parent
            source: card.pictureUrl
            onFailed: (address) => card.reportPictureError(address, "not loaded")
        }
        Rectangle {
            objectName: "cardVegMark"
            visible: card.cardVegMark
            width: AppTheme.iconSm * 0.6
            height: width
            radius: width / 2
            color: card.vegetarian ? AppTheme.vegMark : AppTheme.nonVegMark
            border.width: AppTheme.borderSelected
            border.color: AppTheme.card
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceSm
        }
    }
    Column {
        id: info
        x: 0.05 * root.w
        width: root.w * 0.9
        anchors.bottom: controls.top
        anchors.bottomMargin: AppTheme.spaceXs
        topPadding: AppTheme.spaceXs
        spacing: AppTheme.spaceXs

        AppText {
            objectName: "cardName"
            width: parent.width
            // Two lines' room, so that the cards of a row line up.
            height: Math.ceil(2 * nameMetrics.height)
            text: card.name
            textStyle: "bodyStrong"
            font.pixelSize: root.nameSize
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
                // "Currently unavailable" may take two lines: it wraps beside the spice level
                // rather than pushing it to a third line, and fills the room of the line
                // "Customizable" keeps on other cards, so that its picture is not squeezed.
                width: card.choiceUnavailable
                       ? parent.width - (spice.visible ? spice.width + parent.spacing : 0)
                       : Math.min(implicitWidth, parent.width)
                text: card.priceText
                textStyle: "bodyStrong"
                font.pixelSize: Math.max(AppTheme.textCaption, Math.min(AppTheme.textBody, root.w * 0.1))
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: card.choiceUnavailable ? AppTheme.mutedText : AppTheme.accentText
            }
            SpiceLevelIndicator {
                id: spice
                level: card.spiceLevel
                size: AppTheme.textCaption
            }
        }
        AppText {
            objectName: "cardCustomizable"
            // Its line is kept when it is not shown, so that the cards of a row line up; a
            // card whose choice is unavailable gives it to its two-line price.
            visible: !card.choiceUnavailable
            opacity: card.customizable ? 1 : 0
            text: qsTr("Customizable")
            textStyle: "caption"
            color: AppTheme.mutedText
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
        anchors.bottomMargin: card.outOfStock ? AppTheme.spaceXl + AppTheme.spaceXs + 0.04 * root.w : 0.04 * root.w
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
        AppButton {
            objectName: "cardAdd"
            visible: card.controls === "add"
            anchors.fill: parent
            kind: "secondary"
            font.capitalization: Font.MixedCase
            text: card.checking ? qsTr("Checking…") : qsTr("Add to Cart")
            iconName: card.customizable ? "edit" : ""
            onClicked: card.add()
        }
        Rectangle {
            objectName: "cardStepper"
            visible: card.controls === "stepper"
            anchors.fill: parent
            radius: AppTheme.radiusSm
            color: AppTheme.accentFill

            IconButton {
                objectName: "cardMinus"
                width: parent.width / 3
                height: parent.height
                iconName: "remove"
                iconColor: AppTheme.onAccentFill
                onClicked: card.remove()
            }
            AppText {
                objectName: "cardQuantity"
                anchors.centerIn: parent
                text: card.checking ? qsTr("…") : root.quantity
                textStyle: "bodyStrong"
                color: AppTheme.onAccentFill
            }
            IconButton {
                objectName: "cardPlus"
                anchors.right: parent.right
                width: parent.width / 3
                height: parent.height
                iconName: "add"
                iconColor: AppTheme.onAccentFill
                onClicked: card.add()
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
                color: AppTheme.onShade
            }
        }
        // Swallows every tap: an out-of-stock card does nothing.
        MouseArea {
            anchors.fill: parent
        }
    }
}

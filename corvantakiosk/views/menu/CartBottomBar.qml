import QtQuick
import Corvanta

// The bar along the bottom of the menu: "Your cart is empty", or the service, the cart's
// count and total, "Clear Cart" and "Review Order".
Rectangle {
    id: root
    objectName: "CartBottomBar"

    implicitHeight: AppTheme.bottomBarHeight
    color: AppTheme.card

    CartBarController {
        id: bar
    }

    // The soft shadow along the top edge.
    Rectangle {
        anchors.bottom: parent.top
        width: parent.width
        height: AppTheme.spaceXs
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: AppTheme.divider }
        }
    }

    Rectangle {
        objectName: "cartEmpty"
        visible: bar.empty
        anchors.fill: parent
        anchors.margins: AppTheme.spaceSm
        radius: AppTheme.radiusMd
        color: AppTheme.menuPlaceholder
        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm
            Icon {
                name: "shopping_cart"
                color: AppTheme.mutedText
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: qsTr("Your cart is empty")
                color: AppTheme.mutedText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item {
        objectName: "cartFilled"
        visible: !bar.empty
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceLg
        anchors.rightMargin: AppTheme.spaceLg

        Column {
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.rightMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceXs

            Rectangle {
                width: Math.min(parent.width, serviceText.implicitWidth + 2 * AppTheme.spaceSm)
                height: serviceText.implicitHeight + AppTheme.spaceXs
                radius: height / 2
                color: AppTheme.menuAccentTint
                border.width: AppTheme.hairline
                border.color: AppTheme.menuAccentBorder
                AppText {
                    id: serviceText
                    objectName: "cartServiceLabel"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spaceSm)
                    elide: Text.ElideRight
                    text: bar.serviceLabel
                    textStyle: bar.seatChosen ? "label" : "caption"
                    font.weight: bar.seatChosen ? Font.ExtraBold : Font.DemiBold
                    color: AppTheme.accentText
                }
            }
            AppText {
                objectName: "cartSummary"
                text: bar.summary
                textStyle: "bodyStrong"
                font.weight: Font.ExtraBold
                color: AppTheme.onSurface
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceMd

            AppButton {
                objectName: "clearCart"
                kind: "danger"
                iconName: "delete_outline"
                text: qsTr("Clear Cart")
                onClicked: bar.clearCart()
            }
            PrimaryButton {
                objectName: "reviewOrder"
                text: qsTr("Review Order")
                font.weight: Font.Bold
                onClicked: bar.reviewOrder()
            }
        }
    }
}

import QtQuick
import Corvanta

// The read-only line that checkout shows for each cart line: picture, name with the choices
// under it, the quantity badge and the line total. It changes nothing.
Rectangle {
    id: root

    // The line's row in the cart.
    property int row: -1
    // Given by the creator; it changes nothing that is shown.
    property bool isRewardItem: false

    objectName: "checkoutLine_" + row
    color: AppTheme.card
    implicitHeight: Math.max(thumb.visible ? thumb.height : 0, texts.implicitHeight,
                             badge.height) + 2 * AppTheme.spaceSm

    CartLineView {
        id: line
        row: root.row
        checkout: true
    }

    CartLineThumb {
        id: thumb
        visible: line.thumb.length > 0
        source: line.thumb
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        id: texts
        anchors.left: thumb.visible ? thumb.right : parent.left
        anchors.leftMargin: thumb.visible ? AppTheme.spaceMd : 0
        anchors.right: badge.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        AppText {
            objectName: "checkoutLineName"
            width: parent.width
            text: line.name
            font.weight: Font.DemiBold
            color: AppTheme.onSurface
            elide: Text.ElideRight
        }
        CartLineSummary {
            objectName: "checkoutLineRows"
            visible: line.rows.count > 0
            width: parent.width
            model: line.rows
        }
    }
    Rectangle {
        id: badge
        anchors.right: total.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        width: quantity.implicitWidth + 2 * AppTheme.spaceSm
        height: quantity.implicitHeight + AppTheme.spaceXs
        radius: AppTheme.radiusSm
        color: AppTheme.menuAccentTint
        AppText {
            id: quantity
            objectName: "checkoutLineQuantity"
            anchors.centerIn: parent
            text: "\u00D7" + line.quantity
            textStyle: "bodyStrong"
            color: AppTheme.menuAccentDark
        }
    }
    AppText {
        id: total
        objectName: "checkoutLineTotal"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: line.totalText
        font.weight: Font.Bold
        color: AppTheme.onSurface
    }
}

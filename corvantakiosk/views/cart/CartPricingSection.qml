pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The cart's money, row by row as the page controller works them out: the subtotal, the
// applied offers, the taxes, the packaging, a dashed rule, the total (under the undiscounted
// amount, struck through, while a discount applies), the rounded total and the savings band.
// Checkout's rows (`checkout`) mark the discounts with an icon, lay the total on a tinted band
// and put the saved amount at the end of the savings band.
Column {
    id: root

    property alias model: rows.model
    property bool checkout: false

    spacing: AppTheme.spaceXs

    Repeater {
        id: rows
        delegate: Item {
            id: row
            required property string kind
            required property string label
            required property string value
            required property string struckValue
            readonly property bool strong: kind === "total" || kind === "roundedTotal"
            readonly property bool discount: kind === "offer" || kind === "manualDiscount"
            readonly property bool banded: root.checkout && kind === "total"

            objectName: "pricing_" + kind
            width: root.width
            height: kind === "rule" ? AppTheme.spaceSm
                : kind === "savings" ? band.height
                : Math.max(name.implicitHeight, amounts.implicitHeight) + (banded ? 2 * AppTheme.spaceXs : 0)

            Rectangle {
                objectName: "totalBand"
                visible: row.banded
                anchors.fill: parent
                anchors.leftMargin: -AppTheme.spaceSm
                anchors.rightMargin: -AppTheme.spaceSm
                radius: AppTheme.radiusSm
                color: AppTheme.menuAccentTint
            }

            DashedDivider {
                visible: row.kind === "rule"
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                id: band
                visible: row.kind === "savings"
                width: parent.width
                height: saved.implicitHeight + 2 * AppTheme.spaceXs
                radius: AppTheme.radiusSm
                color: AppTheme.successTint
                AppText {
                    objectName: "savingsValue"
                    visible: row.value.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.spaceSm
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.value
                    textStyle: "bodyStrong"
                    color: AppTheme.successText
                }
                Row {
                    x: row.value.length > 0 ? AppTheme.spaceSm : (parent.width - width) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: AppTheme.spaceXs
                    Icon {
                        name: "savings"
                        size: AppTheme.iconSm
                        color: AppTheme.successText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        id: saved
                        objectName: "savingsText"
                        text: row.label
                        textStyle: "bodyStrong"
                        color: AppTheme.successText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Icon {
                id: mark
                visible: root.checkout && row.discount
                width: visible ? AppTheme.iconSm : 0
                name: row.kind === "offer" ? "local_offer" : "sell"
                size: AppTheme.iconSm
                color: AppTheme.successText
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                id: name
                objectName: "pricingLabel"
                visible: row.kind !== "rule" && row.kind !== "savings"
                anchors.left: mark.right
                anchors.leftMargin: mark.visible ? AppTheme.spaceXs : 0
                anchors.right: amounts.left
                anchors.rightMargin: AppTheme.spaceMd
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                elide: Text.ElideRight
                maximumLineCount: 1
                textStyle: row.strong ? "bodyStrong" : "body"
                color: row.discount ? AppTheme.successText : AppTheme.onSurface
            }
            Column {
                id: amounts
                visible: name.visible
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                AppText {
                    objectName: "pricingStruck"
                    visible: row.struckValue.length > 0
                    anchors.right: parent.right
                    text: row.struckValue
                    textStyle: "caption"
                    font.strikeout: true
                    color: AppTheme.mutedText
                }
                AppText {
                    objectName: "pricingValue"
                    anchors.right: parent.right
                    text: row.value
                    textStyle: row.strong ? "title" : "body"
                    color: row.discount ? AppTheme.successText
                        : row.strong ? AppTheme.accentText : AppTheme.onSurface
                }
            }
        }
    }
}

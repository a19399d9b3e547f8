pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The cart's money, row by row as the page controller works them out: the subtotal, the
// applied offers, the taxes, the packaging, a dashed rule, the total (under the undiscounted
// amount, struck through, while a discount applies), the rounded total and the savings band.
Column {
    id: root

    property alias model: rows.model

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

            objectName: "pricing_" + kind
            width: root.width
            height: kind === "rule" ? AppTheme.spaceSm
                : kind === "savings" ? band.height
                : Math.max(name.implicitHeight, amounts.implicitHeight)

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
                Row {
                    anchors.centerIn: parent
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
            AppText {
                id: name
                objectName: "pricingLabel"
                visible: row.kind !== "rule" && row.kind !== "savings"
                anchors.left: parent.left
                anchors.right: amounts.left
                anchors.rightMargin: AppTheme.spaceMd
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                elide: Text.ElideRight
                maximumLineCount: 1
                textStyle: row.strong ? "bodyStrong" : "body"
                color: row.kind === "offer" ? AppTheme.successText : AppTheme.onSurface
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
                    color: row.kind === "offer" ? AppTheme.successText
                        : row.strong ? AppTheme.accentText : AppTheme.onSurface
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The rows under a cart line's name: a weight row (an icon and the weight) or a bullet row
// ("• " and the text, with the surcharge at the right when there is one).
Column {
    id: root

    property alias model: rows.model

    spacing: 2

    Repeater {
        id: rows
        delegate: Item {
            id: row
            required property string kind
            required property string text
            required property string priceText
            width: root.width
            height: Math.max(label.implicitHeight, price.implicitHeight)

            Icon {
                id: weightIcon
                visible: row.kind === "weight"
                name: "scale"
                size: AppTheme.iconSm
                color: AppTheme.menuAccent
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                id: label
                objectName: "summaryRow"
                anchors.left: row.kind === "weight" ? weightIcon.right : parent.left
                anchors.leftMargin: row.kind === "weight" ? AppTheme.spaceXs : 0
                anchors.right: price.left
                anchors.rightMargin: price.text.length > 0 ? AppTheme.spaceSm : 0
                text: row.kind === "weight" ? row.text : "\u2022 " + row.text
                textStyle: "caption"
                color: row.kind === "weight" ? AppTheme.accentText : AppTheme.mutedText
                wrapMode: Text.WordWrap
            }
            AppText {
                id: price
                anchors.right: parent.right
                text: row.priceText
                textStyle: "caption"
                color: AppTheme.onSurface
            }
        }
    }
}

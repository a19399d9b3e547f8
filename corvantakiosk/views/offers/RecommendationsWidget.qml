pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The server's hints on how to reach further offers; nothing while there are none.
Column {
    id: root
    objectName: "RecommendationsWidget"

    property OffersPanelController controller

    visible: controller && controller.recommendations.count > 0
    spacing: AppTheme.spaceSm

    OfferSectionHeader {
        title: qsTr("Recommendations")
        iconName: "lightbulb_outline"
        colour: AppTheme.infoText
    }
    Repeater {
        model: root.controller ? root.controller.recommendations : null
        delegate: Rectangle {
            id: card
            required property string title
            required property string icon
            required property string message
            required property string savingsText
            objectName: "recommendation"
            width: root.width
            height: texts.implicitHeight + 2 * AppTheme.spaceMd
            radius: AppTheme.radiusMd
            color: AppTheme.card
            border.width: AppTheme.hairline
            border.color: AppTheme.divider
            Emblem {
                id: iconBox
                x: AppTheme.spaceMd
                y: AppTheme.spaceMd
                iconName: card.icon
                colour: AppTheme.infoText
            }
            Column {
                id: texts
                anchors.left: iconBox.right
                anchors.leftMargin: AppTheme.spaceSm
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceMd
                y: AppTheme.spaceMd
                spacing: AppTheme.spaceXs
                AppText {
                    objectName: "recommendationTitle"
                    text: card.title
                    textStyle: "bodyStrong"
                    color: AppTheme.onSurface
                }
                AppText {
                    width: parent.width
                    text: card.message
                    textStyle: "caption"
                    wrapMode: Text.WordWrap
                    color: AppTheme.mutedText
                }
                Rectangle {
                    objectName: "recommendationSavings"
                    visible: card.savingsText.length > 0
                    width: savings.implicitWidth + 2 * AppTheme.spaceSm
                    height: savings.implicitHeight + AppTheme.spaceXs
                    radius: height / 2
                    color: AppTheme.successTint
                    AppText {
                        id: savings
                        anchors.centerIn: parent
                        text: card.savingsText
                        textStyle: "caption"
                        color: AppTheme.successText
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// One offer with what it is worth and one action, in the form of its row: "plain" and "best"
// apply it, "applied" removes it. A row of kind "heading" is the type sub-heading of the
// available offers instead. Everything shown comes from the row the panel worked out.
Item {
    id: root

    required property string kind
    required property var offerId
    required property string form
    required property string name
    required property string typeName
    required property string displayText
    required property color colour
    required property string emblemIcon
    required property color emblemStart
    required property color emblemEnd
    required property string badge
    required property string savingsLabel
    required property string savingsIcon
    required property color savingsColour
    required property string savingsText
    required property string freeItemsText
    required property var freeItemLines
    required property string totalValueText
    required property string userMessage
    required property string headingText
    required property string headingIcon
    required property color headingColour

    readonly property bool applied: form === "applied"
    readonly property bool best: form === "best"

    signal applyClicked()
    signal removeClicked()

    objectName: kind === "heading" ? "offerHeading_" + headingText : "offerCard_" + form + "_" + offerId
    width: parent ? parent.width : 0
    implicitHeight: kind === "heading" ? heading.implicitHeight + AppTheme.spaceXs : card.height

    OfferSectionHeader {
        id: heading
        visible: root.kind === "heading"
        title: root.headingText
        iconName: root.headingIcon
        colour: root.headingColour
    }

    Rectangle {
        id: card
        visible: root.kind !== "heading"
        width: parent.width
        height: body.implicitHeight + 2 * AppTheme.spaceMd
        radius: AppTheme.radiusMd
        color: AppTheme.card
        border.width: root.applied || root.best ? AppTheme.borderSelected : AppTheme.hairline
        border.color: root.applied ? AppTheme.successFill
            : root.best ? AppTheme.menuAccentBorder : AppTheme.divider

        Column {
            id: body
            x: AppTheme.spaceMd
            y: AppTheme.spaceMd
            width: parent.width - 2 * AppTheme.spaceMd
            spacing: AppTheme.spaceSm

            // The header: emblem, name and badge, then the chips.
            Row {
                width: parent.width
                spacing: AppTheme.spaceSm
                Emblem {
                    id: emblem
                    size: AppTheme.emblemMd
                    iconName: root.emblemIcon
                    colour: root.emblemStart
                    endColour: root.emblemEnd
                    filled: true
                }
                Column {
                    width: parent.width - emblem.width - parent.spacing
                    spacing: AppTheme.spaceXs
                    Row {
                        width: parent.width
                        spacing: AppTheme.spaceSm
                        AppText {
                            objectName: "offerName"
                            width: Math.min(implicitWidth, parent.width - (badgeChip.visible ? badgeChip.width + parent.spacing : 0))
                            text: root.name
                            textStyle: "bodyStrong"
                            color: AppTheme.onSurface
                            elide: Text.ElideRight
                        }
                        Badge {
                            id: badgeChip
                            objectName: "offerBadge"
                            visible: root.badge.length > 0
                            text: root.badge
                            iconName: root.applied ? "done_all" : "stars"
                            foreground: AppTheme.onAccentFill
                            color: root.applied ? AppTheme.successFill : AppTheme.accentFill
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: root.applied ? AppTheme.successFill : AppTheme.accentFill }
                                GradientStop { position: 1; color: root.applied ? AppTheme.successFill : AppTheme.accentFillDeep }
                            }
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: AppTheme.spaceXs
                        Item {
                            visible: root.displayText.length > 0
                            width: displayChip.implicitWidth + 2 * AppTheme.spaceSm
                            height: displayChip.implicitHeight + AppTheme.spaceXs
                            Rectangle {
                                anchors.fill: parent
                                radius: AppTheme.radiusSm
                                color: root.colour
                                opacity: AppTheme.tintOpacity
                            }
                            AppText {
                                id: displayChip
                                objectName: "offerDisplayText"
                                anchors.centerIn: parent
                                text: root.displayText
                                textStyle: "caption"
                                font.weight: Font.Bold
                                color: root.colour
                            }
                        }
                        Rectangle {
                            width: typeChip.implicitWidth + 2 * AppTheme.spaceSm
                            height: typeChip.implicitHeight + AppTheme.spaceXs
                            radius: AppTheme.radiusSm
                            color: AppTheme.menuPlaceholder
                            AppText {
                                id: typeChip
                                objectName: "offerTypeName"
                                anchors.centerIn: parent
                                text: root.typeName
                                textStyle: "caption"
                                color: AppTheme.mutedText
                            }
                        }
                    }
                }
            }

            // The details box.
            Rectangle {
                width: parent.width
                height: details.implicitHeight + 2 * AppTheme.spaceSm
                radius: AppTheme.radiusSm
                color: AppTheme.background

                component DetailRow: Item {
                    id: detail
                    property string iconName
                    property color tint
                    property string label
                    property string value
                    width: parent.width
                    height: detailIcon.height
                    Emblem {
                        id: detailIcon
                        iconName: detail.iconName
                        colour: detail.tint
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        anchors.left: detailIcon.right
                        anchors.leftMargin: AppTheme.spaceSm
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.label
                        textStyle: "caption"
                        color: AppTheme.mutedText
                    }
                    AppText {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.value
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                }

                Column {
                    id: details
                    x: AppTheme.spaceSm
                    y: AppTheme.spaceSm
                    width: parent.width - 2 * AppTheme.spaceSm
                    spacing: AppTheme.spaceXs
                    DetailRow {
                        objectName: "offerSavings"
                        visible: root.savingsText.length > 0
                        iconName: root.savingsIcon
                        tint: root.savingsColour
                        label: root.savingsLabel
                        value: root.savingsText
                    }
                    DetailRow {
                        objectName: "offerFreeItems"
                        visible: root.freeItemsText.length > 0
                        iconName: "card_giftcard"
                        tint: AppTheme.freeItemsIcon
                        label: qsTr("Free Items")
                        value: root.freeItemsText
                    }
                    Repeater {
                        model: root.freeItemLines
                        AppText {
                            required property string modelData
                            leftPadding: AppTheme.emblemSm + AppTheme.spaceSm
                            text: modelData
                            textStyle: "caption"
                            color: AppTheme.mutedText
                        }
                    }
                    DetailRow {
                        objectName: "offerTotalValue"
                        visible: root.totalValueText.length > 0
                        iconName: "workspace_premium"
                        tint: AppTheme.accentText
                        label: qsTr("Total Value")
                        value: root.totalValueText
                    }
                    Rectangle {
                        visible: root.userMessage.length > 0
                        width: parent.width
                        height: message.implicitHeight + 2 * AppTheme.spaceXs
                        radius: AppTheme.radiusSm
                        color: AppTheme.infoNoteBackground
                        Icon {
                            id: messageIcon
                            x: AppTheme.spaceXs
                            anchors.verticalCenter: parent.verticalCenter
                            name: "info_outline"
                            size: AppTheme.iconSm
                            color: AppTheme.infoNoteIcon
                        }
                        AppText {
                            id: message
                            objectName: "offerMessage"
                            anchors.left: messageIcon.right
                            anchors.leftMargin: AppTheme.spaceXs
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.userMessage
                            textStyle: "caption"
                            wrapMode: Text.WordWrap
                            color: AppTheme.infoNoteText
                        }
                    }
                }
            }

            // The action.
            AppButton {
                objectName: root.applied ? "removeOffer" : "applyOffer"
                width: parent.width
                kind: root.applied ? "danger" : "primary"
                iconName: root.applied ? "close" : "check_circle"
                text: root.applied ? qsTr("Remove Offer") : qsTr("Apply Offer")
                onClicked: root.applied ? root.removeClicked() : root.applyClicked()
            }
        }
    }
}

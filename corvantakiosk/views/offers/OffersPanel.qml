pragma ComponentBehavior: Bound

import QtQuick
import Corvanta
import Kiosk.Platform

// The side panel of the cart's offers, pinned to the right edge over a dimmed page: the header
// with the status line, the coupon entry, then the loading, error or empty state, or the
// sections (applied offers, best offer, available offers by type, recommendations and the
// applied types). It keeps no offer state; everything comes from the offers controller.
Rectangle {
    id: root
    objectName: "OffersPanel"

    // The dialog host stands it at the right edge.
    readonly property bool alignRight: true

    implicitWidth: AppTheme.windowWidth / 2
    implicitHeight: AppTheme.windowHeight
    color: AppTheme.background

    OffersPanelController {
        id: panel
    }

    // The header.
    Rectangle {
        id: header
        width: parent.width
        height: AppTheme.appBarHeight
        color: AppTheme.card
        Emblem {
            id: emblem
            x: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            size: AppTheme.emblemMd
            iconName: "local_offer"
            colour: AppTheme.menuAccent
            filled: true
        }
        Column {
            anchors.left: emblem.right
            anchors.leftMargin: AppTheme.spaceMd
            anchors.right: closeButton.left
            anchors.verticalCenter: parent.verticalCenter
            AppText {
                text: qsTr("Offers & Coupons")
                textStyle: "title"
                color: AppTheme.onSurface
            }
            AppText {
                objectName: "offersStatus"
                text: panel.statusText
                textStyle: "caption"
                color: AppTheme.mutedText
            }
        }
        IconButton {
            id: closeButton
            objectName: "offersClose"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            iconColor: AppTheme.onSurface
            fill: AppTheme.menuPlaceholder
            onClicked: Platform.notices.closeTop()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: AppTheme.hairline
            color: AppTheme.divider
        }
    }

    CouponInputWidget {
        id: coupon
        controller: panel
        anchors.top: header.bottom
        anchors.topMargin: AppTheme.spaceMd
        x: AppTheme.spaceLg
        width: parent.width - 2 * AppTheme.spaceLg
    }

    Item {
        id: content
        anchors.top: coupon.bottom
        anchors.topMargin: AppTheme.spaceMd
        anchors.bottom: parent.bottom
        width: parent.width

        // Loading, error or empty.
        StatusView {
            name: "offers"
            anchors.fill: parent
            status: panel.state === "sections" ? "content" : panel.state
            loadingText: qsTr("Loading offers...")
            errorIcon: "error_outline"
            errorTitle: qsTr("Oops! Something went wrong")
            errorText: panel.errorMessage
            retryKind: "primary"
            emptyIcon: "local_offer"
            emptyTitle: qsTr("No offers available")
            emptyText: qsTr("Add more items to your cart") + "\n" + qsTr("to unlock exciting offers")
            onRetry: panel.retry()
        }

        // The sections.
        Flickable {
            objectName: "offersSections"
            visible: panel.state === "sections"
            anchors.fill: parent
            contentHeight: sections.implicitHeight + AppTheme.spaceLg
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: sections
                x: AppTheme.spaceLg
                width: parent.width - 2 * AppTheme.spaceLg
                spacing: AppTheme.spaceLg

                AppliedOffersWidget {
                    width: parent.width
                    controller: panel
                }

                Column {
                    objectName: "bestOfferSection"
                    visible: panel.best.count > 0
                    width: parent.width
                    spacing: AppTheme.spaceSm
                    OfferSectionHeader {
                        title: qsTr("Best Offer")
                        iconName: "stars"
                        colour: AppTheme.accentText
                    }
                    Repeater {
                        model: panel.best
                        delegate: OfferCard {
                            width: sections.width
                            onApplyClicked: panel.applyBest()
                        }
                    }
                }

                Column {
                    objectName: "availableOffersSection"
                    visible: panel.available.count > 0
                    width: parent.width
                    spacing: AppTheme.spaceSm
                    OfferSectionHeader {
                        title: qsTr("Available Offers")
                        iconName: "sell"
                        colour: AppTheme.darkGreyText
                    }
                    Repeater {
                        model: panel.available
                        delegate: OfferCard {
                            width: sections.width
                            onApplyClicked: panel.applyAvailable(offerId)
                        }
                    }
                }

                RecommendationsWidget {
                    width: parent.width
                    controller: panel
                }

                Column {
                    objectName: "appliedTypesSection"
                    visible: panel.typeSummary.count > 0
                    width: parent.width
                    spacing: AppTheme.spaceSm
                    OfferSectionHeader {
                        title: qsTr("Applied Offer Types")
                        iconName: "check_circle"
                        colour: AppTheme.successText
                    }
                    Rectangle {
                        width: parent.width
                        height: typeRows.implicitHeight + 2 * AppTheme.spaceSm
                        radius: AppTheme.radiusMd
                        color: AppTheme.successTint
                        Column {
                            id: typeRows
                            x: AppTheme.spaceMd
                            y: AppTheme.spaceSm
                            width: parent.width - 2 * AppTheme.spaceMd
                            spacing: AppTheme.spaceXs
                            Repeater {
                                model: panel.typeSummary
                                delegate: Item {
                                    id: typeRow
                                    required property string name
                                    required property string icon
                                    required property color colour
                                    required property int count
                                    objectName: "appliedType_" + name
                                    width: typeRows.width
                                    height: countChip.height
                                    Icon {
                                        id: typeIcon
                                        name: typeRow.icon
                                        size: AppTheme.iconSm
                                        color: typeRow.colour
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    AppText {
                                        anchors.left: typeIcon.right
                                        anchors.leftMargin: AppTheme.spaceSm
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: typeRow.name
                                        color: AppTheme.onSurface
                                    }
                                    Badge {
                                        id: countChip
                                        objectName: "appliedTypeCount"
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: typeRow.count
                                        color: AppTheme.successFill
                                        foreground: AppTheme.onAccentFill
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

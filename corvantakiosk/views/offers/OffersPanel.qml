pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    implicitWidth: (Window.width > 0 ? Window.width : 800) / 2
    implicitHeight: Window.height > 0 ? Window.height : 600
    color: AppTheme.background

    OffersPanelController {
        id: panel
    }

    // The header.
    Rectangle {
        id: header
        width: parent.width
        height: 84
        color: AppTheme.card
        Rectangle {
            id: emblem
            x: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            radius: AppTheme.radiusMd
            color: AppTheme.menuAccent
            Icon {
                anchors.centerIn: parent
                name: "local_offer"
                color: "white"
            }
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
        AbstractButton {
            id: closeButton
            objectName: "offersClose"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: AppTheme.touchTargetMin
            implicitHeight: AppTheme.touchTargetMin
            onClicked: Platform.notices.closeTop()
            background: Rectangle {
                radius: AppTheme.radiusSm
                color: closeButton.down ? AppTheme.outline : AppTheme.menuPlaceholder
            }
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "close"
                    color: AppTheme.onSurface
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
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

        // Loading.
        Column {
            objectName: "offersLoading"
            visible: panel.state === "loading"
            anchors.centerIn: parent
            spacing: AppTheme.spaceMd
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                radius: 40
                color: AppTheme.menuAccentTint
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                    Material.accent: AppTheme.menuAccent
                }
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Loading offers...")
                color: AppTheme.mutedText
            }
        }

        // Error.
        Column {
            objectName: "offersError"
            visible: panel.state === "error"
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceMd
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                radius: 40
                color: AppTheme.stockErrorTint
                Icon {
                    anchors.centerIn: parent
                    name: "error_outline"
                    size: 40
                    color: AppTheme.stockError
                }
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Oops! Something went wrong")
                textStyle: "bodyStrong"
                color: AppTheme.onSurface
            }
            AppText {
                objectName: "offersErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: panel.errorMessage
                color: AppTheme.mutedText
            }
            PrimaryButton {
                objectName: "offersTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "refresh"
                text: qsTr("Try Again")
                onClicked: panel.retry()
            }
        }

        // Empty.
        Column {
            objectName: "offersEmpty"
            visible: panel.state === "empty"
            anchors.centerIn: parent
            spacing: AppTheme.spaceMd
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                radius: 40
                color: AppTheme.menuPlaceholder
                Icon {
                    anchors.centerIn: parent
                    name: "local_offer"
                    size: 40
                    color: AppTheme.mutedText
                }
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("No offers available")
                textStyle: "bodyStrong"
                color: AppTheme.onSurface
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Add more items to your cart") + "\n" + qsTr("to unlock exciting offers")
                color: AppTheme.mutedText
            }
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
                        colour: AppTheme.menuAccent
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
                                    height: 28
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
                                    Rectangle {
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.max(24, countText.implicitWidth + 12)
                                        height: 22
                                        radius: 11
                                        color: AppTheme.successFill
                                        AppText {
                                            id: countText
                                            objectName: "appliedTypeCount"
                                            anchors.centerIn: parent
                                            text: typeRow.count
                                            textStyle: "caption"
                                            color: "white"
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
}

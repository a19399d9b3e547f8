pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The demo build's first screen: the presenter picks the kind of outlet to show, and the kiosk
// sets itself up as a kiosk of that kind. While one type is prepared, the other cards fade and
// ignore touches.
Rectangle {
    id: screen
    objectName: "DemoSelectorScreen"
    color: AppTheme.background

    DemoSelectorController {
        id: controller
    }
    readonly property alias controller: controller

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * AppTheme.spaceLg
        clip: true

        Column {
            id: content
            x: AppTheme.spaceLg
            y: AppTheme.spaceLg
            width: flick.width - 2 * AppTheme.spaceLg
            spacing: AppTheme.spaceMd

            Image {
                objectName: "demoLogo"
                source: controller.logoUrl
                width: AppTheme.demoLogoWidth
                height: AppTheme.demoLogoHeight
                fillMode: Image.PreserveAspectFit
                anchors.horizontalCenter: parent.horizontalCenter
            }

            Badge {
                objectName: "demoBadge"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "play_arrow"
                text: qsTr("DEMO MODE")
            }

            AppText {
                objectName: "demoHeading"
                text: qsTr("Select Outlet Type")
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: "headline"
            }

            AppText {
                text: qsTr("Touch an outlet type to start the demo")
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: "bodyLarge"
                color: AppTheme.mutedText
            }

            Rectangle {
                id: errorBox
                objectName: "demoErrorBox"
                visible: controller.errorText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, AppTheme.contentMaxWidth / 2)
                height: errorRow.implicitHeight + 2 * AppTheme.spaceMd
                radius: AppTheme.radiusMd
                color: Qt.rgba(AppTheme.error.r, AppTheme.error.g, AppTheme.error.b, 0.1)
                border.color: Qt.rgba(AppTheme.error.r, AppTheme.error.g, AppTheme.error.b, 0.4)
                Row {
                    id: errorRow
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spaceMd
                    spacing: AppTheme.spaceSm
                    Icon {
                        id: errorIcon
                        name: "error_outline"
                        size: AppTheme.iconMd
                        color: AppTheme.error
                    }
                    AppText {
                        objectName: "demoErrorText"
                        text: controller.errorText
                        width: parent.width - errorIcon.width - parent.spacing
                        wrapMode: Text.Wrap
                        color: AppTheme.error
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Row {
                objectName: "demoStatusRow"
                visible: controller.preparing && controller.statusText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.spaceSm
                BusyIndicator {
                    width: AppTheme.iconMd
                    height: AppTheme.iconMd
                    running: parent.visible
                    Material.accent: AppTheme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    objectName: "demoStatusText"
                    text: controller.statusText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Grid {
                id: grid
                objectName: "demoOutletGrid"
                readonly property int gap: AppTheme.demoCardGap
                // As many cards to a row as fit at no more than the card width each.
                columns: Math.max(1, Math.ceil((width + gap) / (AppTheme.demoCardMaxWidth + gap)))
                readonly property real cardWidth: (width - gap * (columns - 1)) / columns
                width: parent.width
                spacing: gap

                Repeater {
                    model: controller.outlets

                    Rectangle {
                        id: card
                        objectName: "demoOutlet_" + outletType
                        required property string outletType
                        required property string title
                        required property string description
                        required property string icon
                        readonly property bool selected:
                            controller.preparingType === outletType
                        readonly property bool dimmed: controller.preparing && !selected
                        width: grid.cardWidth
                        height: width / 1.1
                        radius: AppTheme.radiusMd
                        color: AppTheme.surface
                        border.width: selected ? 1.5 : 1
                        border.color: selected ? AppTheme.primary : AppTheme.divider
                        opacity: dimmed ? AppTheme.demoDimmedOpacity : 1
                        Behavior on opacity { NumberAnimation { duration: 200 } }

                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 2 * AppTheme.spaceSm
                            spacing: AppTheme.spaceXs

                            Item {
                                width: AppTheme.demoOutletIconSize + AppTheme.spaceSm
                                height: width
                                anchors.horizontalCenter: parent.horizontalCenter
                                Text {
                                    objectName: "outletIcon"
                                    visible: !card.selected
                                    anchors.centerIn: parent
                                    text: card.icon
                                    font.family: AppTheme.emojiFont
                                    font.pixelSize: AppTheme.demoOutletIconSize
                                }
                                BusyIndicator {
                                    objectName: "outletProgress"
                                    visible: card.selected
                                    running: card.selected
                                    anchors.fill: parent
                                    Material.accent: AppTheme.primary
                                }
                            }
                            AppText {
                                text: card.title
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                textStyle: "bodyStrong"
                                color: AppTheme.onSurface
                            }
                            AppText {
                                text: card.description
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                textStyle: "caption"
                                color: AppTheme.mutedText
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            enabled: !controller.preparing
                            onClicked: controller.selectOutlet(card.outletType)
                        }
                    }
                }
            }

            AppText {
                text: qsTr("Powered by Tavoni")
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: "caption"
                color: AppTheme.mutedText
            }
        }
    }
}

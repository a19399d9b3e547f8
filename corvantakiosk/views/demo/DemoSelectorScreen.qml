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
        contentHeight: content.implicitHeight + 48
        clip: true

        Column {
            id: content
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 16

            Image {
                objectName: "demoLogo"
                source: controller.logoUrl
                width: 160
                height: 55
                fillMode: Image.PreserveAspectFit
                anchors.horizontalCenter: parent.horizontalCenter
            }

            Rectangle {
                objectName: "demoBadge"
                anchors.horizontalCenter: parent.horizontalCenter
                width: badgeRow.implicitWidth + 24
                height: badgeRow.implicitHeight + 10
                radius: height / 2
                color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: "\u25B6"
                        font.pixelSize: 12
                        color: AppTheme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: "DEMO MODE"
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 1.2
                        color: AppTheme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Text {
                objectName: "demoHeading"
                text: "Select Outlet Type"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 26
                font.bold: true
                color: AppTheme.onBackground
            }

            Text {
                text: "Touch an outlet type to start the demo"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 15
                color: Qt.rgba(AppTheme.onBackground.r, AppTheme.onBackground.g,
                               AppTheme.onBackground.b, 0.6)
            }

            Rectangle {
                id: errorBox
                objectName: "demoErrorBox"
                visible: controller.errorText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 560)
                height: errorRow.implicitHeight + 24
                radius: 10
                color: Qt.rgba(AppTheme.error.r, AppTheme.error.g, AppTheme.error.b, 0.1)
                border.color: Qt.rgba(AppTheme.error.r, AppTheme.error.g, AppTheme.error.b, 0.4)
                Row {
                    id: errorRow
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 10
                    Text {
                        id: errorIcon
                        text: "\u26A0"
                        font.pixelSize: 20
                        color: AppTheme.error
                    }
                    Text {
                        objectName: "demoErrorText"
                        text: controller.errorText
                        width: parent.width - errorIcon.width - parent.spacing
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: AppTheme.error
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Row {
                objectName: "demoStatusRow"
                visible: controller.preparing && controller.statusText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                BusyIndicator {
                    width: 20
                    height: 20
                    running: parent.visible
                    Material.accent: AppTheme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "demoStatusText"
                    text: controller.statusText
                    font.pixelSize: 14
                    color: AppTheme.onBackground
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Grid {
                id: grid
                objectName: "demoOutletGrid"
                readonly property int gap: 16
                // As many cards to a row as fit at no more than 280 wide each.
                columns: Math.max(1, Math.ceil((width + gap) / (280 + gap)))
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
                        radius: 16
                        color: AppTheme.surface
                        border.width: selected ? 1.5 : 1
                        border.color: selected ? AppTheme.primary : Qt.rgba(0, 0, 0, 0.12)
                        opacity: dimmed ? 0.4 : 1
                        Behavior on opacity { NumberAnimation { duration: 200 } }

                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 24
                            spacing: 8

                            Item {
                                width: 52
                                height: 52
                                anchors.horizontalCenter: parent.horizontalCenter
                                Text {
                                    objectName: "outletIcon"
                                    visible: !card.selected
                                    anchors.centerIn: parent
                                    text: card.icon
                                    font.pixelSize: 42
                                }
                                BusyIndicator {
                                    objectName: "outletProgress"
                                    visible: card.selected
                                    running: card.selected
                                    anchors.fill: parent
                                    Material.accent: AppTheme.primary
                                }
                            }
                            Text {
                                text: card.title
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                font.pixelSize: 17
                                font.bold: true
                                color: AppTheme.onSurface
                            }
                            Text {
                                text: card.description
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g,
                                               AppTheme.onSurface.b, 0.6)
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

            Text {
                text: "Powered by Tavoni"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                color: Qt.rgba(AppTheme.onBackground.r, AppTheme.onBackground.g,
                               AppTheme.onBackground.b, 0.5)
            }
        }
    }
}

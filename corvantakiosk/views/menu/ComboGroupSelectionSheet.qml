pragma ComponentBehavior: Bound

import QtQuick
import Kiosk.Platform
import Corvanta

// The combo picker: one section per combo group with its count line and option rows, and the
// confirm button with the price of the picks.
Item {
    id: root
    objectName: "comboSheet"

    property ComboSheetState sheet: null
    readonly property real screenHeight: Window.height > 0 ? Window.height : 600

    implicitWidth: Window.width > 0 ? Window.width : 800
    implicitHeight: Math.max(screenHeight * 0.5, Math.min(screenHeight * 0.95, sheetHeight))
    property real sheetHeight: screenHeight * 0.85

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.radiusLg
        color: AppTheme.surface
    }

    Rectangle {
        id: handle
        objectName: "sheetHandle"
        anchors.top: parent.top
        anchors.topMargin: AppTheme.spaceSm
        anchors.horizontalCenter: parent.horizontalCenter
        width: AppTheme.touchTargetMin
        height: AppTheme.spaceXs / 2 + 2
        radius: height / 2
        color: AppTheme.outline

        DragHandler {
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real startHeight: 0
            onActiveChanged: if (active) startHeight = root.sheetHeight
            onTranslationChanged: root.sheetHeight = Math.max(root.screenHeight * 0.5,
                Math.min(root.screenHeight * 0.95, startHeight - translation.y))
        }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: handle.bottom
        anchors.margins: AppTheme.spaceLg
        height: Math.max(titles.implicitHeight, close.height)

        Column {
            id: titles
            anchors.left: parent.left
            anchors.right: close.left

            AppText {
                objectName: "comboTitle"
                width: parent.width
                text: root.sheet ? root.sheet.productName : ""
                textStyle: "title"
                color: AppTheme.onSurface
                elide: Text.ElideRight
            }
            AppText {
                text: qsTr("Make your selections below")
                textStyle: "label"
                color: AppTheme.mutedText
            }
        }
        IconButton {
            id: close
            objectName: "comboClose"
            anchors.right: parent.right
            iconName: "close"
            onClicked: Platform.notices.closeTop()
        }
    }
    Rectangle {
        id: rule
        anchors.top: header.bottom
        anchors.topMargin: AppTheme.spaceSm
        width: parent.width
        height: 1
        color: AppTheme.divider
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: rule.bottom
        anchors.bottom: confirm.top
        anchors.margins: AppTheme.spaceLg
        contentHeight: rows.implicitHeight
        clip: true

        Column {
            id: rows
            width: scroller.width
            spacing: AppTheme.spaceXs

            Repeater {
                model: root.sheet ? root.sheet.rows : null
                delegate: Item {
                    id: slot
                    required property string kind
                    required property string rowKey
                    required property string title
                    required property string subtitle
                    required property string priceLabel
                    required property string ruleText
                    required property bool selected
                    required property bool isRequired
                    required property int row

                    objectName: "row_" + rowKey
                    width: rows.width
                    implicitHeight: kind === "header" ? groupHeader.implicitHeight : optionRow.implicitHeight

                    Rectangle {
                        id: groupHeader
                        visible: slot.kind === "header"
                        width: parent.width
                        implicitHeight: headerColumn.implicitHeight + 2 * AppTheme.spaceSm
                        color: AppTheme.background
                        radius: AppTheme.radiusSm

                        Column {
                            id: headerColumn
                            x: AppTheme.spaceSm
                            y: AppTheme.spaceSm
                            width: parent.width - 2 * AppTheme.spaceSm

                            Row {
                                spacing: AppTheme.spaceSm
                                AppText {
                                    text: slot.title
                                    textStyle: "bodyStrong"
                                    color: AppTheme.onSurface
                                }
                                Badge {
                                    objectName: "requiredBadge"
                                    visible: slot.isRequired
                                    text: qsTr("Required")
                                    color: AppTheme.requiredMark
                                    foreground: AppTheme.onError
                                }
                            }
                            AppText {
                                objectName: "countLine"
                                text: slot.ruleText
                                textStyle: "caption"
                                color: AppTheme.mutedText
                            }
                        }
                    }
                    Rectangle {
                        id: optionRow
                        visible: slot.kind !== "header"
                        width: parent.width
                        implicitHeight: Math.max(AppTheme.touchTarget, texts.implicitHeight + AppTheme.spaceSm)
                        radius: AppTheme.radiusSm
                        color: slot.selected ? AppTheme.primaryContainer : AppTheme.card
                        border.width: slot.selected ? 2 : 1
                        border.color: slot.selected ? AppTheme.primary : AppTheme.divider

                        Rectangle {
                            id: box
                            anchors.left: parent.left
                            anchors.leftMargin: AppTheme.spaceSm
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            radius: 4
                            color: slot.selected ? AppTheme.primary : "transparent"
                            border.width: 2
                            border.color: slot.selected ? AppTheme.primary : AppTheme.outline
                            Behavior on color { ColorAnimation { duration: 150 } }

                            Icon {
                                anchors.centerIn: parent
                                visible: slot.selected
                                name: "check"
                                size: 18
                                color: AppTheme.onPrimary
                            }
                        }
                        Column {
                            id: texts
                            anchors.left: box.right
                            anchors.leftMargin: AppTheme.spaceSm
                            anchors.right: pill.left
                            anchors.verticalCenter: parent.verticalCenter

                            AppText {
                                objectName: "optionTitle"
                                width: parent.width
                                text: slot.title
                                textStyle: slot.selected ? "bodyStrong" : "body"
                                color: slot.selected ? AppTheme.primary : AppTheme.onSurface
                                elide: Text.ElideRight
                            }
                            AppText {
                                visible: slot.subtitle.length > 0
                                text: slot.subtitle
                                textStyle: "caption"
                                color: AppTheme.mutedText
                            }
                        }
                        Rectangle {
                            id: pill
                            objectName: "extraPill"
                            visible: slot.priceLabel.length > 0
                            anchors.right: parent.right
                            anchors.rightMargin: AppTheme.spaceSm
                            anchors.verticalCenter: parent.verticalCenter
                            width: visible ? pillText.implicitWidth + 2 * AppTheme.spaceSm : 0
                            height: pillText.implicitHeight + AppTheme.spaceXs
                            radius: height / 2
                            color: AppTheme.primaryContainer

                            AppText {
                                id: pillText
                                anchors.centerIn: parent
                                text: slot.priceLabel
                                textStyle: "caption"
                                color: AppTheme.onPrimaryContainer
                            }
                        }
                        TapHandler {
                            onTapped: root.sheet.tap(slot.row)
                        }
                    }
                }
            }
        }
    }

    SheetScrollHint {
        flickable: scroller
    }

    AppButton {
        id: confirm
        objectName: "comboConfirm"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spaceLg
        text: root.sheet ? root.sheet.buttonText : ""
        enabled: root.sheet !== null && root.sheet.allValid
        onClicked: root.sheet.confirm()
    }
}

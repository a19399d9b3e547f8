pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The combo picker: one section per combo group with its count line and option rows, and the
// confirm button with the price of the picks.
BottomSheetFrame {
    id: root
    objectName: "comboSheet"

    property ComboSheetState sheet: null
    readonly property real screenHeight: AppTheme.windowHeight
    property real sheetHeight: screenHeight * 0.85
    property real dragStartHeight: 0

    implicitWidth: AppTheme.windowWidth
    implicitHeight: Math.max(screenHeight * 0.5, Math.min(screenHeight * 0.95, sheetHeight))
    contentWidth: width - 2 * AppTheme.spaceLg
    color: AppTheme.surface
    resizable: true
    onHandleDragStarted: dragStartHeight = sheetHeight
    onHandleDragged: (upward) => sheetHeight = Math.max(screenHeight * 0.5,
        Math.min(screenHeight * 0.95, dragStartHeight + upward))

    Item {
        width: parent.width
        height: root.bodyHeight

        SheetHeader {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: root.sheet ? root.sheet.productName : ""
            subtitle: qsTr("Make your selections below")
            titleObjectName: "comboTitle"
            closeObjectName: "comboClose"
        }
        Rectangle {
            id: rule
            anchors.top: header.bottom
            anchors.topMargin: AppTheme.spaceSm
            width: parent.width
            height: AppTheme.hairline
            color: AppTheme.divider
        }

        Flickable {
            id: scroller
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: rule.bottom
            anchors.bottom: confirm.top
            anchors.topMargin: AppTheme.spaceLg
            anchors.bottomMargin: AppTheme.spaceLg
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
                                        color: AppTheme.dangerText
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
                        SelectableTile {
                            id: optionRow
                            visible: slot.kind !== "header"
                            width: parent.width
                            layout: "row"
                            selected: slot.selected
                            restBorder: AppTheme.divider
                            cornerRadius: AppTheme.radiusSm
                            iconName: slot.selected ? "check_box" : "check_box_outline_blank"
                            text: slot.title
                            subtitle: slot.subtitle
                            detail: slot.priceLabel
                            detailPill: true
                            detailObjectName: "extraPill"
                            onClicked: root.sheet.tap(slot.row)
                        }
                    }
                }
            }
        }

        SheetScrollHint {
            flickable: scroller
        }

        PrimaryButton {
            id: confirm
            objectName: "comboConfirm"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: root.sheet ? root.sheet.buttonText : ""
            enabled: root.sheet !== null && root.sheet.allValid
            onClicked: root.sheet.confirm()
        }
    }
}

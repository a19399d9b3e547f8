pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The seat picker: the screen, then the row and seat, then when the order should come. Only
// "Continue" stores the seat; "Cancel" and any other way of closing keep what was stored.
Rectangle {
    id: root
    objectName: "SeatPickerSheet"

    readonly property real screenHeight: Window.height > 0 ? Window.height : 800
    implicitWidth: Window.width > 0 ? Window.width : 800
    // The tallest the sheet may be, from the start: its steps grow as they are laid out, and
    // the sheet's place on the screen is fixed when it opens.
    implicitHeight: screenHeight * 0.92
    radius: AppTheme.radiusLg
    color: AppTheme.card

    SeatPickerState {
        id: sheet
    }

    component StepTitle: Row {
        id: step
        property int number: 1
        property string title: ""
        spacing: AppTheme.spaceSm

        Rectangle {
            width: AppTheme.iconMd
            height: width
            radius: width / 2
            color: AppTheme.menuAccent
            anchors.verticalCenter: parent.verticalCenter

            AppText {
                anchors.centerIn: parent
                text: step.number
                textStyle: "label"
                font.weight: Font.Bold
                color: AppTheme.onPrimary
            }
        }
        AppText {
            objectName: "stepTitle" + step.number
            text: step.title
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    component SummaryColumn: Column {
        id: summaryColumn
        property string heading: ""
        property string value: ""
        spacing: AppTheme.spaceXs

        AppText {
            width: parent.width
            text: summaryColumn.heading.toUpperCase()
            textStyle: "caption"
            color: AppTheme.mutedText
        }
        AppText {
            objectName: "summary_" + summaryColumn.heading
            width: parent.width
            text: summaryColumn.value.length > 0 ? summaryColumn.value : "—"
            textStyle: "bodyStrong"
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.onSurface
        }
    }

    component Tile: Rectangle {
        id: tile
        property bool chosen: false
        property string iconName: ""
        property string title: ""
        property string subtitle: ""
        signal tapped()
        height: Math.max(AppTheme.touchTarget, tileColumn.implicitHeight + 2 * AppTheme.spaceMd)
        radius: AppTheme.radiusMd
        color: chosen ? AppTheme.menuAccent : AppTheme.card
        border.width: 1
        border.color: chosen ? AppTheme.menuAccent : AppTheme.outline

        Column {
            id: tileColumn
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceMd
            spacing: AppTheme.spaceXs

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.spaceSm
                Icon {
                    name: tile.iconName
                    size: AppTheme.iconSm
                    color: tile.chosen ? AppTheme.onPrimary : AppTheme.menuAccent
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: tile.title
                    textStyle: "bodyStrong"
                    color: tile.chosen ? AppTheme.onPrimary : AppTheme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            AppText {
                visible: tile.subtitle.length > 0
                width: parent.width
                text: tile.subtitle
                textStyle: "caption"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: tile.chosen ? AppTheme.onPrimary : AppTheme.mutedText
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.tapped()
        }
    }

    Flickable {
        id: body
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceLg
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceSm
            width: body.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceLg

            Rectangle {
                objectName: "sheetHandle"
                width: AppTheme.touchTargetMin
                height: AppTheme.spaceXs / 2 + 2
                radius: height / 2
                color: AppTheme.outline
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Column {
                width: parent.width
                spacing: AppTheme.spaceXs
                AppText {
                    text: qsTr("Where are you sitting?")
                    textStyle: "title"
                    color: AppTheme.onSurface
                }
                AppText {
                    text: qsTr("We will bring your order right to your seat.")
                    textStyle: "body"
                    color: AppTheme.mutedText
                }
            }
            Rectangle {
                objectName: "seatSummary"
                width: parent.width
                height: summaryRow.implicitHeight + 2 * AppTheme.spaceMd
                radius: AppTheme.radiusMd
                color: AppTheme.menuAccentTint
                border.width: 1
                border.color: AppTheme.menuAccentBorder

                Row {
                    id: summaryRow
                    readonly property real columnWidth: (width - AppTheme.iconMd - 4 * spacing) / 4
                    x: AppTheme.spaceMd
                    width: parent.width - 2 * AppTheme.spaceMd
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: AppTheme.spaceSm

                    SummaryColumn { width: summaryRow.columnWidth; heading: qsTr("Screen"); value: sheet.screen }
                    SummaryColumn { width: summaryRow.columnWidth; heading: qsTr("Row"); value: sheet.row }
                    SummaryColumn { width: summaryRow.columnWidth; heading: qsTr("Seat"); value: sheet.seatNumber }
                    SummaryColumn { width: summaryRow.columnWidth; heading: qsTr("When"); value: sheet.timingText }
                    Icon {
                        objectName: "summaryIcon"
                        name: sheet.ready ? "check_circle" : "event_seat"
                        size: AppTheme.iconMd
                        color: AppTheme.menuAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            StepTitle { number: 1; title: qsTr("Choose your screen") }
            Flow {
                width: parent.width
                spacing: 12
                Repeater {
                    model: sheet.screens
                    delegate: Tile {
                        required property string modelData
                        objectName: "screenTile_" + modelData
                        width: Math.max(150, implicitTitleWidth.implicitWidth + 2 * AppTheme.spaceXl)
                        chosen: sheet.screen === modelData
                        iconName: "movie"
                        title: modelData
                        onTapped: sheet.pickScreen(modelData)

                        AppText {
                            id: implicitTitleWidth
                            visible: false
                            text: parent.title
                            textStyle: "bodyStrong"
                        }
                    }
                }
            }

            StepTitle { number: 2; title: sheet.rowStepTitle }
            Rectangle {
                width: parent.width
                height: sheet.screen.length > 0 ? grid.height + 2 * AppTheme.spaceMd
                                                : pickFirst.implicitHeight + 2 * AppTheme.spaceLg
                radius: AppTheme.radiusMd
                color: AppTheme.card
                border.width: 1
                border.color: AppTheme.divider

                AppText {
                    id: pickFirst
                    objectName: "pickScreenFirst"
                    visible: sheet.screen.length === 0
                    anchors.centerIn: parent
                    text: qsTr("Pick your screen first")
                    color: AppTheme.mutedText
                }
                SeatGridPicker {
                    id: grid
                    visible: sheet.screen.length > 0
                    x: AppTheme.spaceMd
                    y: AppTheme.spaceMd
                    width: parent.width - 2 * AppTheme.spaceMd
                    rows: sheet.rows
                    maxNumber: sheet.maxNumber
                    selectedRow: sheet.row
                    selectedNumber: sheet.seatNumber
                    portraitHeight: root.screenHeight * 0.34
                    onRowSelected: row => sheet.pickRow(row)
                    onNumberSelected: number => sheet.pickNumber(number)
                }
            }

            StepTitle { number: 3; title: qsTr("When would you like it?") }
            Row {
                width: parent.width
                spacing: AppTheme.spaceMd
                Tile {
                    objectName: "timing_" + sheet.asapTiming
                    width: (parent.width - parent.spacing) / 2
                    chosen: sheet.timing === sheet.asapTiming
                    iconName: "bolt"
                    title: qsTr("As soon as possible")
                    subtitle: qsTr("Brought to your seat now")
                    onTapped: sheet.pickTiming(sheet.asapTiming)
                }
                Tile {
                    objectName: "timing_" + sheet.breakTiming
                    width: (parent.width - parent.spacing) / 2
                    chosen: sheet.timing === sheet.breakTiming
                    iconName: "theaters"
                    title: qsTr("At the break")
                    subtitle: qsTr("Ready for the show interval")
                    onTapped: sheet.pickTiming(sheet.breakTiming)
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64 + 2 * AppTheme.spaceMd
        color: AppTheme.card

        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: AppTheme.divider
        }
        Row {
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceMd

            SecondaryButton {
                objectName: "seatCancel"
                text: qsTr("Cancel")
                height: 64
                width: parent.width * 0.3
                onClicked: sheet.cancel()
            }
            PrimaryButton {
                objectName: "seatConfirm"
                text: sheet.mainButtonText
                enabled: sheet.ready
                height: 64
                width: parent.width * 0.7 - parent.spacing
                onClicked: sheet.confirm()
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The rows and seat numbers of a seat screen. Portrait: the rows in a column at the left, the
// numbers of the chosen row at the right, all within `portraitHeight`. Landscape (any but a
// compact window): the rows flow in lines above the numbers, at full height.
Item {
    id: root
    objectName: "seatGrid"

    property var rows: []
    property int maxNumber: 50
    property string selectedRow: ""
    property string selectedNumber: ""
    property real portraitHeight: AppTheme.windowHeight / 3
    signal rowSelected(string row)
    signal numberSelected(string number)

    readonly property bool landscape: !AppTheme.isCompact

    height: landscape ? landscapeColumn.implicitHeight : portraitHeight

    component Cell: SelectableTile {
        id: cell
        property string label: ""
        property bool isRow: false
        property bool chosen: false
        signal tapped()
        look: "solid"
        selected: chosen
        padding: 0
        cornerRadius: isRow ? height / 2 : AppTheme.radiusSm
        restColor: isRow ? AppTheme.menuAccentTint : AppTheme.card
        restBorder: isRow ? "transparent" : AppTheme.outline
        text: label
        onClicked: tapped()
        contentItem: AppText {
            text: cell.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textStyle: cell.isRow ? "bodyLarge" : "body"
            font.weight: cell.isRow ? Font.Bold : Font.Medium
            color: cell.chosen ? AppTheme.onAccentFill : cell.isRow ? AppTheme.accentText : AppTheme.onSurface
        }
    }

    component Numbers: Item {
        id: numbers
        property int count: 0
        property string selected: ""
        signal picked(string number)
        readonly property int gap: AppTheme.spaceXs
        readonly property int widest: AppTheme.controlHeightLg
        readonly property int perLine: Math.max(1, Math.floor((width + gap) / (widest + gap)))
        readonly property real cellWidth: Math.min(widest, (width - gap * (perLine - 1)) / perLine)
        readonly property real cellHeight: cellWidth / 1.15
        implicitHeight: Math.ceil(count / perLine) * (cellHeight + gap)

        Flow {
            width: parent.width
            spacing: numbers.gap
            Repeater {
                model: numbers.count
                Cell {
                    required property int index
                    objectName: "seatNumber_" + (index + 1)
                    width: numbers.cellWidth
                    height: numbers.cellHeight
                    label: String(index + 1)
                    chosen: numbers.selected === label
                    onTapped: numbers.picked(label)
                }
            }
        }
    }

    component RowCell: Cell {
        required property string modelData
        objectName: "seatRow_" + modelData
        isRow: true
        label: modelData
    }

    component NoRow: AppText {
        text: qsTr("Select a row to see its seats")
        color: AppTheme.mutedText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    // Portrait.
    Row {
        visible: !root.landscape
        anchors.fill: parent
        spacing: AppTheme.spaceSm

        ListView {
            id: rowList
            width: AppTheme.controlHeight
            height: parent.height
            clip: true
            spacing: AppTheme.spaceXs
            model: root.rows
            delegate: RowCell {
                width: rowList.width
                height: AppTheme.controlHeightSm
                chosen: root.selectedRow === label
                onTapped: root.rowSelected(label)
            }
        }
        Rectangle {
            width: AppTheme.hairline
            height: parent.height
            color: AppTheme.divider
        }
        Item {
            width: parent.width - rowList.width - AppTheme.hairline - 2 * parent.spacing
            height: parent.height

            Flickable {
                anchors.fill: parent
                visible: root.selectedRow.length > 0
                clip: true
                contentHeight: portraitNumbers.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Numbers {
                    id: portraitNumbers
                    width: parent.width
                    height: implicitHeight
                    count: root.maxNumber
                    selected: root.selectedNumber
                    onPicked: number => root.numberSelected(number)
                }
            }
            NoRow {
                visible: root.selectedRow.length === 0
                width: parent.width
                anchors.centerIn: parent
            }
        }
    }

    // Landscape.
    Column {
        id: landscapeColumn
        visible: root.landscape
        width: parent.width
        spacing: AppTheme.spaceMd

        Flow {
            width: parent.width
            spacing: AppTheme.spaceXs
            Repeater {
                model: root.rows
                RowCell {
                    width: AppTheme.controlHeightSm
                    height: AppTheme.controlHeightSm
                    chosen: root.selectedRow === label
                    onTapped: root.rowSelected(label)
                }
            }
        }
        Rectangle {
            width: parent.width
            height: AppTheme.hairline
            color: AppTheme.divider
        }
        Numbers {
            visible: root.selectedRow.length > 0
            width: parent.width
            height: visible ? implicitHeight : 0
            count: root.maxNumber
            selected: root.selectedNumber
            onPicked: number => root.numberSelected(number)
        }
        NoRow {
            visible: root.selectedRow.length === 0
            width: parent.width
        }
    }
}

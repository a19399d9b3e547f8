import QtQuick
import Corvanta

// The rows and seat numbers of a seat screen. Portrait: the rows in a column at the left, the
// numbers of the chosen row at the right, all within `portraitHeight`. Landscape (a wide
// screen, or 700 or more to work with): the rows flow in lines above the numbers, at full
// height.
Item {
    id: root
    objectName: "seatGrid"

    property var rows: []
    property int maxNumber: 50
    property string selectedRow: ""
    property string selectedNumber: ""
    property real portraitHeight: 300
    signal rowSelected(string row)
    signal numberSelected(string number)

    readonly property bool landscape: (Window.width > Window.height) || width >= 700

    height: landscape ? landscapeColumn.implicitHeight : portraitHeight

    component Cell: Rectangle {
        id: cell
        property string label: ""
        property bool isRow: false
        property bool chosen: false
        signal tapped()
        radius: isRow ? height / 2 : AppTheme.radiusSm
        color: chosen ? AppTheme.menuAccent : isRow ? AppTheme.menuAccentTint : AppTheme.card
        border.width: isRow && !chosen ? 0 : 1
        border.color: chosen ? AppTheme.menuAccent : AppTheme.outline

        AppText {
            anchors.centerIn: parent
            text: cell.label
            textStyle: cell.isRow ? "bodyLarge" : "body"
            font.weight: cell.isRow ? Font.Bold : Font.Medium
            color: cell.chosen ? AppTheme.onPrimary : cell.isRow ? AppTheme.menuAccentDark : AppTheme.onSurface
        }
        MouseArea {
            anchors.fill: parent
            onClicked: cell.tapped()
        }
    }

    component Numbers: Item {
        id: numbers
        readonly property int perLine: Math.max(1, Math.floor((width + 8) / (84 + 8)))
        readonly property real cellWidth: Math.min(84, (width - 8 * (perLine - 1)) / perLine)
        readonly property real cellHeight: cellWidth / 1.15
        implicitHeight: Math.ceil(root.maxNumber / perLine) * (cellHeight + 8)

        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.maxNumber
                delegate: Cell {
                    required property int index
                    objectName: "seatNumber_" + (index + 1)
                    width: numbers.cellWidth
                    height: numbers.cellHeight
                    label: String(index + 1)
                    chosen: root.selectedNumber === label
                    onTapped: root.numberSelected(label)
                }
            }
        }
    }

    component RowCell: Cell {
        required property string modelData
        objectName: "seatRow_" + modelData
        isRow: true
        label: modelData
        chosen: root.selectedRow === modelData
        onTapped: root.rowSelected(modelData)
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
            width: 76
            height: parent.height
            clip: true
            spacing: 8
            model: root.rows
            delegate: RowCell {
                width: 76
                height: 56
            }
        }
        Rectangle {
            width: 1
            height: parent.height
            color: AppTheme.divider
        }
        Item {
            width: parent.width - 76 - 1 - 2 * parent.spacing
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
            spacing: 8
            Repeater {
                model: root.rows
                delegate: RowCell {
                    width: 56
                    height: 52
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.divider
        }
        Numbers {
            visible: root.selectedRow.length > 0
            width: parent.width
            height: visible ? implicitHeight : 0
        }
        NoRow {
            visible: root.selectedRow.length === 0
            width: parent.width
        }
    }
}

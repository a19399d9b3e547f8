pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// A section card of a staff information page: a header with an icon on a tinted square and the
// title, then the rows, the label taking two fifths of the width and the value three fifths, a
// thin rule between one row and the next. Read-only.
Card {
    id: section

    property string title: ""
    property string iconName: ""
    property InfoRowsModel rows

    implicitHeight: column.implicitHeight + 2 * padding

    Column {
        id: column
        width: parent.width
        spacing: AppTheme.spaceMd

        Row {
            spacing: AppTheme.spaceMd

            Rectangle {
                width: AppTheme.touchTargetMin
                height: width
                radius: AppTheme.radiusSm
                color: AppTheme.primaryContainer

                Icon {
                    anchors.centerIn: parent
                    name: section.iconName
                    size: AppTheme.iconMd
                    color: AppTheme.accentText
                }
            }
            AppText {
                objectName: "sectionTitle"
                text: section.title
                textStyle: "title"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Column {
            width: parent.width

            Repeater {
                model: section.rows
                delegate: Item {
                    id: infoRow
                    required property int index
                    required property string label
                    required property string value

                    objectName: "infoRow_" + label
                    width: parent.width
                    height: Math.max(AppTheme.touchTargetMin, labelText.implicitHeight,
                                     valueText.implicitHeight) + 2 * AppTheme.spaceSm

                    AppText {
                        id: labelText
                        width: parent.width * 2 / 5 - AppTheme.spaceSm
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: infoRow.label
                        color: AppTheme.mutedText
                        wrapMode: Text.Wrap
                    }
                    AppText {
                        id: valueText
                        objectName: "infoValue"
                        width: parent.width * 3 / 5
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: infoRow.value
                        textStyle: "bodyStrong"
                        wrapMode: Text.Wrap
                    }
                    Rectangle {
                        visible: infoRow.index < section.rows.count - 1
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: AppTheme.hairline
                        color: AppTheme.divider
                    }
                }
            }
        }
    }
}

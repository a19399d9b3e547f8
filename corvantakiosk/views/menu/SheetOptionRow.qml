pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// One row of a configuration sheet, drawn by its kind: a section heading with its rule line
// and "Clear" link, a radio or tick option with its price label, a line of text, the two
// half-and-half tiles or the half-and-half summary. Only the part of its kind is made.
Item {
    id: optionRoot

    required property string kind
    required property string rowKey
    required property string title
    required property string subtitle
    required property string priceLabel
    required property string ruleText
    required property bool selected
    required property bool rowEnabled
    required property bool isRequired
    required property bool clearable
    required property bool accent
    required property int row

    signal tapped(int row)
    signal cleared(int row)
    signal halfHalfChosen(bool on)

    objectName: "row_" + rowKey
    implicitHeight: part.count > 0 ? part.itemAt(0).implicitHeight : 0
    opacity: rowEnabled ? 1 : 0.5

    // The part of the row's kind, made alone: a row never changes its kind.
    Repeater {
        id: part
        model: 1
        delegate: {
            switch (optionRoot.kind) {
            case "header":
                return headerPart;
            case "radio":
            case "check":
            case "candidate":
                return optionPart;
            case "text":
                return textPart;
            case "tiles":
                return tilesPart;
            default:
                return summaryPart;
            }
        }
    }

    Component {
        id: headerPart

        Column {
            width: optionRoot.width
            spacing: AppTheme.spaceXs
            topPadding: AppTheme.spaceLg

            Item {
                width: parent.width
                height: Math.max(heading.implicitHeight, clearLink.height)

                Row {
                    id: heading
                    spacing: AppTheme.spaceXs
                    anchors.verticalCenter: parent.verticalCenter

                    AppText {
                        text: optionRoot.title
                        textStyle: "bodyStrong"
                        color: AppTheme.onSurface
                    }
                    AppText {
                        objectName: "requiredMark"
                        visible: optionRoot.isRequired && optionRoot.ruleText.length === 0
                        text: "*"
                        textStyle: "bodyStrong"
                        color: AppTheme.dangerText
                    }
                }
                AppButton {
                    id: clearLink
                    objectName: "clear_" + optionRoot.rowKey
                    visible: optionRoot.clearable
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "quiet"
                    implicitHeight: AppTheme.touchTargetMin
                    iconName: "refresh"
                    text: qsTr("Clear")
                    onClicked: optionRoot.cleared(optionRoot.row)
                }
            }
            AppText {
                objectName: "ruleLine"
                visible: optionRoot.ruleText.length > 0
                width: parent.width
                text: optionRoot.ruleText
                textStyle: "caption"
                color: optionRoot.isRequired ? AppTheme.accentText : AppTheme.mutedText
                wrapMode: Text.WordWrap
            }
            Rectangle {
                width: parent.width
                height: optionRoot.isRequired && optionRoot.ruleText.length > 0 ? AppTheme.borderSelected : AppTheme.hairline
                color: optionRoot.isRequired && optionRoot.ruleText.length > 0 ? AppTheme.sheetAccent : AppTheme.divider
            }
        }
    }

    Component {
        id: optionPart

        SelectableTile {
            width: optionRoot.width
            layout: "row"
            selected: optionRoot.selected
            enabled: optionRoot.rowEnabled
            // The row as a whole is dimmed when it cannot be chosen.
            opacity: 1
            restColor: "transparent"
            restBorder: "transparent"
            cornerRadius: AppTheme.radiusSm
            iconName: optionRoot.kind === "check"
                ? (optionRoot.selected ? "check_box" : "check_box_outline_blank")
                : (optionRoot.selected ? "radio_button_checked" : "radio_button_unchecked")
            text: optionRoot.title
            subtitle: optionRoot.subtitle
            detail: optionRoot.priceLabel
            onClicked: optionRoot.tapped(optionRoot.row)
        }
    }

    Component {
        id: textPart

        AppText {
            width: optionRoot.width
            objectName: "textLine"
            text: optionRoot.title
            textStyle: "body"
            color: optionRoot.accent ? AppTheme.accentText : AppTheme.onSurface
            wrapMode: Text.WordWrap
            topPadding: AppTheme.spaceXs
            bottomPadding: AppTheme.spaceXs
        }
    }

    Component {
        id: tilesPart

        Row {
            width: optionRoot.width
            spacing: AppTheme.spaceMd
            topPadding: AppTheme.spaceSm
            bottomPadding: AppTheme.spaceSm

            Repeater {
                model: [
                    { name: "tileWhole", label: qsTr("Whole pizza"), half: false },
                    { name: "tileHalf", label: qsTr("Half & Half"), half: true }
                ]
                delegate: SelectableTile {
                    required property var modelData

                    objectName: modelData.name
                    width: (optionRoot.width - AppTheme.spaceMd) / 2
                    selected: modelData.half === optionRoot.selected
                    text: modelData.label
                    onClicked: optionRoot.halfHalfChosen(modelData.half)
                }
            }
        }
    }

    Component {
        id: summaryPart

        Rectangle {
            width: optionRoot.width
            implicitHeight: summary.implicitHeight + 2 * AppTheme.spaceSm
            radius: AppTheme.radiusSm
            color: AppTheme.sheetAccentTint

            Icon {
                id: tick
                anchors.left: parent.left
                anchors.leftMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                name: "check_circle"
                color: AppTheme.accentText
            }
            AppText {
                id: summary
                objectName: "halfSummary"
                anchors.left: tick.right
                anchors.leftMargin: AppTheme.spaceSm
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: optionRoot.title + "\n" + optionRoot.subtitle
                textStyle: "body"
                color: AppTheme.onSurface
                wrapMode: Text.WordWrap
            }
        }
    }
}

import QtQuick
import Corvanta

// One choice of a group as a card: the icon, when given, on a small tinted square; the title
// over the subtitle; at the right a round indicator whose dot shows while the card's `value`
// is the group's `groupValue`. A tap anywhere on the card sends `changed(value)`, also when it
// is already selected.
SelectableTile {
    id: option

    property string title: ""
    property var value
    property var groupValue

    signal changed(var value)

    text: title
    layout: "row"
    selected: value === groupValue
    iconName: ""
    implicitHeight: Math.max(AppTheme.touchTarget, implicitContentHeight + topPadding + bottomPadding)
    padding: AppTheme.spaceMd
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: option.changed(option.value)

    // The parts in one row, read from `owner`.
    component RadioParts: Item {
        id: parts
        required property var owner

        implicitHeight: Math.max(iconBox.height, texts.implicitHeight, indicator.height)
        implicitWidth: iconBox.width + texts.implicitWidth + indicator.width + 2 * AppTheme.spaceMd

        Rectangle {
            id: iconBox
            visible: parts.owner.iconName.length > 0
            width: visible ? AppTheme.touchTargetMin : 0
            height: width
            radius: AppTheme.radiusSm
            color: parts.owner.selected ? AppTheme.primaryContainer : AppTheme.background
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter

            Icon {
                anchors.centerIn: parent
                name: parts.owner.iconName
                size: AppTheme.iconMd
                color: parts.owner.selected ? AppTheme.accentText : AppTheme.mutedText
            }
        }
        Column {
            id: texts
            anchors.left: iconBox.right
            anchors.leftMargin: iconBox.visible ? AppTheme.spaceMd : 0
            anchors.right: indicator.left
            anchors.rightMargin: AppTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceXs / 2

            AppText {
                objectName: "optionTitle"
                width: parent.width
                text: parts.owner.title
                textStyle: parts.owner.selected ? "bodyStrong" : "body"
                color: parts.owner.foreground
                elide: Text.ElideRight
            }
            AppText {
                visible: text.length > 0
                width: parent.width
                text: parts.owner.subtitle
                textStyle: "caption"
                color: AppTheme.mutedText
                wrapMode: Text.WordWrap
            }
        }
        Rectangle {
            id: indicator
            objectName: "radioIndicator"
            width: AppTheme.radioIndicatorSize
            height: width
            radius: width / 2
            color: "transparent"
            border.width: AppTheme.borderSelected
            border.color: parts.owner.selected ? AppTheme.accentFill : AppTheme.outline
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Behavior on border.color { ColorAnimation { duration: AppTheme.radioMotion } }

            Rectangle {
                objectName: "radioDot"
                anchors.centerIn: parent
                width: AppTheme.radioDotSize
                height: width
                radius: width / 2
                color: AppTheme.accentFill
                visible: scale > 0
                scale: parts.owner.selected ? 1 : 0
                Behavior on scale { NumberAnimation { duration: AppTheme.radioMotion } }
            }
        }
    }

    contentItem: RadioParts {
        owner: option
    }
}

import QtQuick
import Corvanta

// One row of a list or settings page: a leading icon, a title above a value, and at the right
// a chevron (when the row leads somewhere) or the row's own trailing items. At least the touch
// target high. The value text is named after the row: "<objectName>Value".
Rectangle {
    id: row

    property string iconName: ""
    property color iconColor: AppTheme.primary
    property string title: ""
    property string value: ""
    property string titleStyle: "bodyStrong"
    property string valueStyle: "body"
    property color titleColor: AppTheme.onSurface
    property color valueColor: AppTheme.mutedText
    property bool chevron: false
    property bool tappable: chevron
    property alias titleItem: titleText
    property alias valueItem: valueText
    default property alias trailing: trailingRow.data

    signal clicked()

    implicitWidth: AppTheme.dialogMinWidth
    implicitHeight: Math.max(AppTheme.touchTarget, texts.implicitHeight + 2 * AppTheme.spaceMd)
    radius: AppTheme.radiusMd
    color: AppTheme.card
    border.width: 1
    border.color: AppTheme.divider

    Icon {
        id: leading
        visible: row.iconName.length > 0
        name: row.iconName
        color: row.iconColor
        size: AppTheme.iconMd
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spaceLg
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        id: texts
        anchors.left: leading.visible ? leading.right : parent.left
        anchors.leftMargin: AppTheme.spaceLg
        anchors.right: trailingRow.left
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.spaceXs / 2

        AppText {
            id: titleText
            width: parent.width
            visible: text.length > 0
            text: row.title
            textStyle: row.titleStyle
            color: row.titleColor
            elide: Text.ElideRight
        }
        AppText {
            id: valueText
            objectName: row.objectName + "Value"
            width: parent.width
            visible: text.length > 0
            text: row.value
            textStyle: row.valueStyle
            color: row.valueColor
            elide: Text.ElideRight
        }
    }
    Row {
        id: trailingRow
        spacing: AppTheme.spaceSm
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceMd
        anchors.verticalCenter: parent.verticalCenter

        Icon {
            visible: row.chevron
            name: "chevron_right"
            color: AppTheme.mutedText
            size: AppTheme.iconLg
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: row.radius
        visible: area.pressed
        color: AppTheme.pressedOverlay
    }
    MouseArea {
        id: area
        z: -1
        anchors.fill: parent
        enabled: row.tappable
        onClicked: row.clicked()
    }
}

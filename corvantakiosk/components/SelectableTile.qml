import QtQuick
import QtQuick.Controls
import Corvanta

// A choice the customer taps: a tile, a chip or a row, with its selected, disabled and pressed
// states drawn the same way everywhere.
//   layout "tile"  icon and title on a line, then the second line and the detail, centred
//   layout "chip"  a pill with its title
//   layout "row"   a marker icon, the title over the second line, the detail at the end
// `look` says how the selected state shows: "tint" (a light accent ground, an accent frame and
// accent text) or "solid" (filled in `accent`, white text). A screen with a picture or text of
// its own sets `contentItem` and reads `foreground` for its colours.
AbstractButton {
    id: tile

    property bool selected: false
    property string layout: "tile"
    property string look: "tint"
    property string subtitle: ""
    property string detail: ""
    property string iconName: ""
    // The row's detail as a small pill (an extra price) instead of plain text at the end.
    property bool detailPill: false
    property string detailObjectName: "priceLabel"
    property string titleStyle: "bodyStrong"
    property bool wrapTitle: false
    property int titleAlignment: layout === "row" ? Text.AlignLeft : Text.AlignHCenter
    property color accent: AppTheme.accentFill
    property color restColor: AppTheme.card
    property color restBorder: AppTheme.outline
    property real cornerRadius: layout === "chip" ? height / 2 : AppTheme.radiusMd
    readonly property bool solid: look === "solid"
    // Text and icon colours for the state.
    readonly property color foreground: selected ? (solid ? AppTheme.onAccentFill : AppTheme.accentText)
        : AppTheme.onSurface
    readonly property color secondaryForeground: selected && solid ? AppTheme.onAccentFill
        : AppTheme.mutedText

    padding: layout === "chip" ? 0 : AppTheme.spaceSm
    leftPadding: layout === "tile" ? AppTheme.spaceMd : AppTheme.spaceMd
    rightPadding: leftPadding
    implicitWidth: Math.max(layout === "chip" ? AppTheme.touchTargetMin : AppTheme.touchTarget,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(layout === "chip" ? AppTheme.touchTargetMin : AppTheme.touchTarget,
                             implicitContentHeight + topPadding + bottomPadding)
    opacity: enabled ? 1 : 0.5
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    // The standard parts, laid out by `layout`.
    component Parts: Item {
        id: parts
        required property var owner

        // From the texts' own widths, never from the widths they are given, so that a tile
        // without a width of its own (a chip) is as wide as its title.
        readonly property real iconRoom: parts.owner.iconName.length > 0 ? AppTheme.iconSm + AppTheme.spaceSm : 0
        implicitWidth: parts.owner.layout === "row" ? rowParts.implicitWidth
            : Math.max(iconRoom + stackedTitle.implicitWidth, stackedSubtitle.implicitWidth,
                       stackedDetail.implicitWidth)
        implicitHeight: parts.owner.layout === "row" ? rowParts.implicitHeight : stacked.implicitHeight

        Column {
            id: stacked
            visible: parts.owner.layout !== "row"
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceXs / 2

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppTheme.spaceSm
                Icon {
                    visible: parts.owner.iconName.length > 0
                    name: parts.owner.iconName
                    size: AppTheme.iconSm
                    color: parts.owner.foreground
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    id: stackedTitle
                    objectName: "tileTitle"
                    width: Math.min(implicitWidth, stacked.width - parts.iconRoom)
                    text: parts.owner.text
                    textStyle: parts.owner.layout === "chip" ? "label" : parts.owner.titleStyle
                    horizontalAlignment: parts.owner.titleAlignment
                    wrapMode: parts.owner.wrapTitle ? Text.Wrap : Text.NoWrap
                    maximumLineCount: parts.owner.wrapTitle ? 2 : 1
                    elide: Text.ElideRight
                    color: parts.owner.foreground
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            AppText {
                id: stackedSubtitle
                visible: parts.owner.subtitle.length > 0
                width: parent.width
                text: parts.owner.subtitle
                textStyle: "caption"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: parts.owner.secondaryForeground
            }
            AppText {
                id: stackedDetail
                objectName: "tileDetail"
                visible: parts.owner.detail.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: parts.owner.detail
                textStyle: "label"
                color: parts.owner.foreground
            }
        }

        Item {
            id: rowParts
            visible: parts.owner.layout === "row"
            anchors.fill: parent
            implicitWidth: marker.width + labels.implicitWidth + detailBox.width + 2 * AppTheme.spaceSm
            implicitHeight: Math.max(marker.height, labels.implicitHeight)

            Icon {
                id: marker
                visible: parts.owner.iconName.length > 0
                width: visible ? AppTheme.iconMd : 0
                anchors.verticalCenter: parent.verticalCenter
                name: parts.owner.iconName
                color: parts.owner.selected ? parts.owner.foreground : AppTheme.mutedText
            }
            Column {
                id: labels
                anchors.left: marker.right
                anchors.leftMargin: marker.visible ? AppTheme.spaceSm : 0
                anchors.right: detailBox.left
                anchors.rightMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter

                AppText {
                    objectName: "optionTitle"
                    width: parent.width
                    text: parts.owner.text
                    textStyle: parts.owner.selected ? "bodyStrong" : "body"
                    color: parts.owner.foreground
                    elide: Text.ElideRight
                }
                AppText {
                    visible: parts.owner.subtitle.length > 0
                    width: parent.width
                    text: parts.owner.subtitle
                    textStyle: "caption"
                    color: parts.owner.secondaryForeground
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                id: detailBox
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool pill: parts.owner.detailPill && parts.owner.detail.length > 0
                width: detailText.implicitWidth + (pill ? 2 * AppTheme.spaceSm : 0)
                height: detailText.implicitHeight + (pill ? AppTheme.spaceXs : 0)
                radius: height / 2
                color: pill ? AppTheme.primaryContainer : "transparent"

                AppText {
                    id: detailText
                    objectName: parts.owner.detailObjectName
                    anchors.centerIn: parent
                    text: parts.owner.detail
                    textStyle: parts.owner.detailPill ? "caption" : parts.owner.selected ? "bodyStrong" : "body"
                    color: parts.owner.detailPill ? AppTheme.onPrimaryContainer : parts.owner.foreground
                }
            }
        }
    }

    background: Rectangle {
        radius: tile.cornerRadius
        color: !tile.selected ? tile.restColor
            : tile.solid ? tile.accent : AppTheme.menuAccentTint
        border.width: tile.selected ? AppTheme.borderSelected : AppTheme.hairline
        border.color: tile.selected ? tile.accent : tile.restBorder
        Behavior on color { ColorAnimation { duration: AppTheme.motionFast } }

        Rectangle {
            objectName: "pressedShade"
            anchors.fill: parent
            radius: parent.radius
            visible: tile.down
            color: AppTheme.pressedOverlay
        }
    }

    contentItem: Parts {
        owner: tile
    }
}

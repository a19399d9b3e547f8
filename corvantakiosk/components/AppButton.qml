import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The shared button. Its kind says how it looks; every kind keeps the same press feedback (a
// shade laid over it while a finger is on it) and the theme's contrast roles:
//   "primary"    filled in the accent fill, white text: the main action
//   "secondary"  outlined in the accent, accent text on the card colour
//   "danger"     outlined in red, red text: an action that takes something away
//   "dangerFilled" filled in red, white text: the confirmed destructive answer of a dialog
//   "quiet"      no frame, accent text: a link-like action beside a heading
// PrimaryButton and SecondaryButton fix the kind. A screen sets the kind, never a background.
// While `busy` a spinner stands in front of the text (in place of the icon); the screen also
// disables the button.
Button {
    id: button

    property string kind: "primary"
    property string iconName: ""
    // Work is under way: a small spinner stands in place of the icon.
    property bool busy: false
    readonly property bool filled: kind === "primary" || kind === "dangerFilled"
    readonly property color accent: kind === "danger" ? AppTheme.dangerText
        : kind === "dangerFilled" ? AppTheme.dangerFill
        : filled ? AppTheme.accentFill : AppTheme.accentText
    // The colour of text and icon.
    // A disabled button keeps readable grey text: on the grey fill of a filled one, on the
    // card of the others.
    readonly property color foreground: !enabled ? (filled ? AppTheme.onDisabledFill : AppTheme.mutedText)
        : kind === "dangerFilled" ? AppTheme.onDangerFill
        : filled ? AppTheme.onAccentFill : accent

    implicitHeight: AppTheme.controlHeight
    implicitWidth: Math.max(kind === "quiet" ? AppTheme.touchTargetMin : AppTheme.touchTarget * 2,
                            implicitContentWidth + leftPadding + rightPadding)
    leftPadding: kind === "quiet" ? AppTheme.spaceSm : AppTheme.spaceLg
    rightPadding: leftPadding
    font.family: AppTheme.bodyFont
    font.pixelSize: AppTheme.textLabel
    font.weight: Font.DemiBold

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm

            BusyIndicator {
                objectName: "buttonBusy"
                visible: button.busy
                running: button.busy
                implicitWidth: AppTheme.iconSm
                implicitHeight: AppTheme.iconSm
                padding: 0
                Material.accent: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: button.iconName.length > 0 && !button.busy
                name: button.iconName
                size: AppTheme.iconSm
                color: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.text
                font: button.font
                color: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: AppTheme.radiusMd
        color: button.filled ? (button.enabled ? button.accent : AppTheme.disabledFill)
            : button.kind === "quiet" ? "transparent" : AppTheme.card
        border.width: button.filled || button.kind === "quiet" ? 0 : AppTheme.borderSelected
        border.color: button.enabled ? button.accent : AppTheme.outline

        Rectangle {
            objectName: "pressedShade"
            anchors.fill: parent
            radius: parent.radius
            visible: button.down
            color: AppTheme.pressedOverlay
        }
    }
}

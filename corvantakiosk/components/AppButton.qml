import QtQuick
import QtQuick.Controls
import Corvanta

// The shared button: "primary" is filled in the primary colour, "secondary" is outlined on
// the card colour. At least the touch target high, with an optional icon before its text.
// PrimaryButton and SecondaryButton fix the kind.
Button {
    id: button

    property string kind: "primary"
    property string iconName: ""
    readonly property bool filled: kind === "primary"
    // The colour of text and icon; a screen that draws its own background may set it.
    property color foreground: !enabled ? AppTheme.mutedText
        : filled ? AppTheme.onPrimary : AppTheme.primary

    implicitHeight: AppTheme.touchTarget
    implicitWidth: Math.max(AppTheme.touchTarget * 2,
                            implicitContentWidth + leftPadding + rightPadding)
    leftPadding: AppTheme.spaceLg
    rightPadding: AppTheme.spaceLg
    font.family: AppTheme.bodyFont
    font.pixelSize: AppTheme.textLabel
    font.weight: Font.DemiBold

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spaceSm

            Icon {
                visible: button.iconName.length > 0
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
        color: !button.filled ? AppTheme.card
            : button.enabled ? AppTheme.primary : AppTheme.outline
        border.width: button.filled ? 0 : 2
        border.color: button.enabled ? AppTheme.primary : AppTheme.outline

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.down
            color: AppTheme.pressedOverlay
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvanta

// The coupon entry of the offers panel. "Apply" (or the keyboard's submit, also while a
// validation runs) sends the trimmed code and empties the field at once; a code of blanks sends
// nothing and stays. "Apply" turns into a spinner while the offers controller is busy.
Rectangle {
    id: root
    objectName: "CouponInputWidget"

    property OffersPanelController controller

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceMd
    radius: AppTheme.radiusMd
    color: AppTheme.card
    border.width: AppTheme.hairline
    border.color: AppTheme.divider

    function applyCoupon() {
        if (root.controller && root.controller.applyCoupon(field.text))
            field.clear()
    }

    Column {
        id: column
        x: AppTheme.spaceMd
        y: AppTheme.spaceMd
        width: parent.width - 2 * AppTheme.spaceMd
        spacing: AppTheme.spaceSm

        Row {
            spacing: AppTheme.spaceSm
            Emblem {
                iconName: "confirmation_number"
                colour: AppTheme.accentText
            }
            AppText {
                text: qsTr("Have a coupon code?")
                textStyle: "bodyStrong"
                color: AppTheme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Rectangle {
            width: parent.width
            height: AppTheme.touchTarget
            radius: AppTheme.radiusMd
            color: AppTheme.background

            Icon {
                id: fieldIcon
                name: "sell"
                size: AppTheme.iconSm
                color: AppTheme.mutedText
                anchors.left: parent.left
                anchors.leftMargin: AppTheme.spaceMd
                anchors.verticalCenter: parent.verticalCenter
            }
            TextField {
                id: field
                objectName: "couponField"
                anchors.left: fieldIcon.right
                anchors.right: applyButton.left
                anchors.leftMargin: AppTheme.spaceSm
                anchors.rightMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                background: null
                font.family: AppTheme.bodyFont
                font.pixelSize: AppTheme.textBody
                color: AppTheme.onSurface
                placeholderText: qsTr("Enter coupon code")
                onAccepted: root.applyCoupon()
            }
            AppButton {
                id: applyButton
                objectName: "couponApply"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: !(root.controller && root.controller.loading)
                text: enabled ? qsTr("Apply") : ""
                onClicked: root.applyCoupon()

                BusyIndicator {
                    objectName: "couponSpinner"
                    visible: !applyButton.enabled
                    running: visible
                    anchors.centerIn: parent
                    width: AppTheme.iconSm
                    height: AppTheme.iconSm
                    Material.accent: AppTheme.onAccentFill
                }
            }
        }
    }
}

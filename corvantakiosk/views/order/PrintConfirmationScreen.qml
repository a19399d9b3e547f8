pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiosk.Platform
import Corvanta

// The last screen of an order: thanks the diner, animates the printer while the receipt and
// the kitchen ticket print, says where to collect them, offers the e-bill and counts down to
// the attract screen. Everything it shows comes from the order's PrintConfirmationState, which
// the payment screens hand over as the page's argument. The back action does nothing here.
Rectangle {
    id: root
    objectName: "PrintConfirmationScreen"
    color: AppTheme.background
    focus: true

    readonly property PrintConfirmationState confirmation: Platform.navigator.arguments() as PrintConfirmationState
    readonly property bool ready: confirmation !== null
    readonly property bool done: ready && confirmation.printDone
    readonly property bool wide: width > 600
    readonly property real pictureSize: wide ? AppTheme.tileMd * 2 : AppTheme.tileMd * 1.5

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
            event.accepted = true
    }

    // One instruction: a round coloured icon, a bold title and a grey line.
    component CollectCard: Card {
        id: collect
        property string iconName: ""
        property color iconFill: AppTheme.accentFill
        property color cardColor: AppTheme.card
        property string title: ""
        property string subtitle: ""
        width: parent ? parent.width : 0
        color: cardColor
        elevated: false

        Row {
            width: collect.width - 2 * collect.padding
            spacing: AppTheme.spaceMd

            Rectangle {
                width: AppTheme.tileSm
                height: width
                radius: width / 2
                color: collect.iconFill
                anchors.verticalCenter: parent.verticalCenter

                Icon {
                    anchors.centerIn: parent
                    name: collect.iconName
                    size: AppTheme.iconMd
                    color: AppTheme.onAccentFill
                }
            }
            Column {
                width: parent.width - AppTheme.tileSm - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spaceXs

                AppText {
                    objectName: "collectTitle"
                    width: parent.width
                    text: collect.title
                    textStyle: "bodyStrong"
                    color: AppTheme.onSurface
                    wrapMode: Text.WordWrap
                }
                AppText {
                    objectName: "collectSubtitle"
                    width: parent.width
                    text: collect.subtitle
                    textStyle: "label"
                    color: AppTheme.mutedText
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    // The printer at work: a sheet slides out of the slot over the first 85 % of each second
    // and the two lights pulse with it.
    component PrinterPicture: Item {
        id: printer
        property real cycle
        property bool running: true

        NumberAnimation on cycle {
            running: printer.running
            from: 0
            to: 1
            duration: 1000
            loops: Animation.Infinite
        }

        readonly property real slide: Math.min(1, cycle / 0.85)
        readonly property real eased: 1 - Math.pow(1 - slide, 3)
        readonly property real glow: cycle < 0.5 ? cycle * 2 : (1 - cycle) * 2

        Item {
            id: paperArea
            x: printer.width * 0.2
            width: printer.width * 0.6
            y: printer.height * 0.45
            height: printer.height * 0.55
            clip: true

            Rectangle {
                objectName: "printerSheet"
                width: parent.width * 0.8
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                y: -height + printer.eased * height
                color: AppTheme.card
                border.width: AppTheme.hairline
                border.color: AppTheme.outline

                Column {
                    anchors.fill: parent
                    anchors.margins: parent.width * 0.12
                    spacing: parent.height * 0.08

                    Repeater {
                        model: 5
                        delegate: Rectangle {
                            required property int index
                            width: index === 4 ? parent.width * 0.55 : parent.width
                            height: Math.max(2, printer.height * 0.025)
                            radius: height / 2
                            color: AppTheme.outline
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "printerBody"
            width: printer.width
            height: printer.height * 0.45
            radius: AppTheme.radiusMd
            color: AppTheme.darkGreyText

            Rectangle {
                width: parent.width * 0.64
                height: Math.max(3, parent.height * 0.08)
                radius: height / 2
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: parent.height * 0.14
                color: AppTheme.onBackground
            }
            Row {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: parent.height * 0.16
                spacing: parent.height * 0.1

                Repeater {
                    model: [AppTheme.successFill, AppTheme.specialGroupAmber]
                    delegate: Rectangle {
                        required property color modelData
                        width: printer.height * 0.07
                        height: width
                        radius: width / 2
                        color: modelData
                        opacity: 0.4 + 0.6 * printer.glow
                    }
                }
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: root.wide ? root.width * 0.15 : AppTheme.spaceXl
        anchors.rightMargin: anchors.leftMargin
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 2 * AppTheme.spaceXl)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        visible: root.ready

        Column {
            id: content
            width: scroller.width
            y: Math.max(AppTheme.spaceXl, (scroller.height - implicitHeight) / 2)
            spacing: AppTheme.spaceLg

            // The order badge.
            AppText {
                objectName: "thankYou"
                width: parent.width
                text: qsTr("Thank You!")
                textStyle: "display"
                font.italic: true
                color: AppTheme.accentText
                horizontalAlignment: Text.AlignHCenter
            }
            Rectangle {
                objectName: "orderConfirmedPill"
                anchors.horizontalCenter: parent.horizontalCenter
                width: pillRow.implicitWidth + 2 * AppTheme.spaceLg
                height: pillRow.implicitHeight + 2 * AppTheme.spaceSm
                radius: height / 2
                color: AppTheme.successTint

                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceSm

                    Icon {
                        name: "check_circle"
                        size: AppTheme.iconSm
                        color: AppTheme.successText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        text: qsTr("Order Confirmed!")
                        textStyle: "bodyStrong"
                        color: AppTheme.successText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            AppText {
                objectName: "orderSerialNo"
                width: parent.width
                text: root.ready ? root.confirmation.orderSerialNo : ""
                textStyle: "headline"
                color: AppTheme.onBackground
                horizontalAlignment: Text.AlignHCenter
            }

            // The printer while printing, the check mark once done.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.pictureSize
                height: root.pictureSize

                PrinterPicture {
                    objectName: "printerPicture"
                    anchors.fill: parent
                    running: !root.done
                    opacity: root.done ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                }
                Rectangle {
                    id: doneMark
                    objectName: "doneMark"
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    height: width
                    radius: width / 2
                    color: AppTheme.successFill
                    opacity: root.done ? 1 : 0
                    visible: opacity > 0
                    scale: 0
                    Behavior on opacity { NumberAnimation { duration: 400 } }

                    Icon {
                        anchors.centerIn: parent
                        name: "check"
                        size: parent.width * 0.6
                        color: AppTheme.onAccentFill
                    }
                    NumberAnimation {
                        id: bounce
                        target: doneMark
                        property: "scale"
                        from: 0
                        to: 1
                        duration: 600
                        easing.type: Easing.OutElastic
                    }
                    Connections {
                        target: root
                        function onDoneChanged() {
                            if (root.done)
                                bounce.restart()
                        }
                    }
                    Component.onCompleted: {
                        if (root.done)
                            bounce.restart()
                    }
                }
            }

            // The status line.
            Item {
                width: parent.width
                height: Math.max(printingLine.implicitHeight, readyLine.implicitHeight)

                AppText {
                    id: printingLine
                    objectName: "printingLine"
                    width: parent.width
                    text: qsTr("Printing in progress...")
                    textStyle: "title"
                    color: AppTheme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                    opacity: root.done ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 350 } }
                }
                AppText {
                    id: readyLine
                    objectName: "readyLine"
                    width: parent.width
                    text: qsTr("Prints Ready!")
                    textStyle: "title"
                    color: AppTheme.successText
                    horizontalAlignment: Text.AlignHCenter
                    opacity: root.done ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 350 } }
                }
            }

            // Where to go next.
            Column {
                width: parent.width
                spacing: AppTheme.spaceMd

                CollectCard {
                    objectName: "seeStaffCard"
                    visible: root.ready && root.confirmation.seeStaff
                    iconName: "support_agent"
                    iconFill: AppTheme.dangerText
                    title: qsTr("Please see our staff")
                    subtitle: qsTr("Your payment went through, but we could not record it. Show this screen at the counter.")
                }
                CollectCard {
                    objectName: "collectBillCard"
                    iconName: "receipt_long"
                    iconFill: AppTheme.accentFill
                    title: qsTr("Collect your Bill")
                    subtitle: qsTr("Pick up your receipt at the counter")
                }
                CollectCard {
                    objectName: "collectKotCard"
                    visible: root.ready && root.confirmation.kotCount > 0
                    iconName: "soup_kitchen"
                    iconFill: AppTheme.accentFillDeep
                    title: root.ready ? root.confirmation.kotTitle : ""
                    subtitle: qsTr("Head to the kitchen counter")
                }
                CollectCard {
                    objectName: "eBillSentCard"
                    visible: root.ready && root.confirmation.canOfferEBill
                             && root.confirmation.eBillState === "sent"
                    iconName: "mark_email_read"
                    iconFill: AppTheme.successFill
                    cardColor: AppTheme.successTint
                    title: qsTr("e-Bill sent")
                    subtitle: root.ready ? qsTr("Sent to %1").arg(root.confirmation.maskedPhone) : ""
                }
                Column {
                    width: parent.width
                    spacing: AppTheme.spaceSm
                    visible: root.ready && root.confirmation.canOfferEBill
                             && root.confirmation.eBillState !== "sent"

                    AppButton {
                        objectName: "eBillButton"
                        width: parent.width
                        kind: "secondary"
                        iconName: "send"
                        busy: root.ready && root.confirmation.eBillState === "sending"
                        enabled: !busy
                        text: root.ready ? root.confirmation.eBillButtonText : ""
                        font.capitalization: Font.MixedCase
                        onClicked: root.confirmation.sendEBill()
                    }
                    AppText {
                        objectName: "eBillFailed"
                        width: parent.width
                        visible: root.ready && root.confirmation.eBillState === "failed"
                        text: qsTr("Could not send the e-Bill. Please try again.")
                        textStyle: "label"
                        color: AppTheme.dangerText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            // The foot: a spinner while printing, the countdown once done.
            Item {
                width: parent.width
                height: Math.max(waitRow.implicitHeight, countdown.implicitHeight)

                Row {
                    id: waitRow
                    objectName: "printingFoot"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: AppTheme.spaceSm
                    opacity: root.done ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 350 } }

                    BusyIndicator {
                        running: !root.done
                        implicitWidth: AppTheme.iconSm
                        implicitHeight: AppTheme.iconSm
                        padding: 0
                        Material.accent: AppTheme.accentFill
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        text: qsTr("Please wait while we prepare your prints...")
                        textStyle: "label"
                        color: AppTheme.mutedText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Column {
                    id: countdown
                    objectName: "countdownFoot"
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    opacity: root.done ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 350 } }

                    AppText {
                        objectName: "countdownText"
                        width: parent.width
                        text: root.ready ? root.confirmation.countdownText : ""
                        textStyle: "body"
                        color: AppTheme.mutedText
                        horizontalAlignment: Text.AlignHCenter
                    }
                    AppButton {
                        objectName: "goNowLink"
                        anchors.horizontalCenter: parent.horizontalCenter
                        kind: "quiet"
                        text: qsTr("Tap to go now")
                        font.underline: true
                        font.capitalization: Font.MixedCase
                        enabled: root.done
                        onClicked: root.confirmation.goHome()
                    }
                }
            }
        }
    }
}

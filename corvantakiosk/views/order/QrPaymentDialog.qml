import QtQuick
import QtQuick.Controls
import Corvanta

// The UPI QR payment dialog: a card with the "Scan & Pay" bar and one of four views (loading,
// error, success, the code with its countdown), as the dialog's state says. It only draws the
// state and calls its retry and cancel; a tap outside does not close it.
Item {
    id: root
    objectName: "QrPaymentDialog"

    required property QrPaymentModal modal

    readonly property string view: modal ? modal.view : "loading"
    readonly property real cardWidth: modal ? modal.cardWidth(AppTheme.windowWidth) : 0
    readonly property real maxHeight: AppTheme.windowHeight * 0.9

    implicitWidth: cardWidth
    implicitHeight: Math.min(maxHeight,
        Math.max(AppTheme.qrCardMinHeight, header.height + body.implicitHeight))

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.radiusLg
        color: AppTheme.card
        clip: true

        Rectangle {
            id: header
            objectName: "qrHeader"
            width: parent.width
            height: AppTheme.controlHeightSm
            color: AppTheme.accentFill
            radius: AppTheme.radiusLg

            // Square lower corners under the rounded upper ones.
            Rectangle {
                width: parent.width
                height: parent.radius
                anchors.bottom: parent.bottom
                color: parent.color
            }
            Row {
                anchors.centerIn: parent
                spacing: AppTheme.spaceSm
                Icon {
                    name: "qr_code_2"
                    size: AppTheme.iconSm
                    color: AppTheme.onAccentFill
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: qsTr("Scan & Pay")
                    textStyle: "bodyStrong"
                    color: AppTheme.onAccentFill
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        Flickable {
            id: flick
            objectName: "qrBody"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                width: flick.width
                leftPadding: AppTheme.spaceLg
                rightPadding: AppTheme.spaceLg
                topPadding: AppTheme.spaceMd
                bottomPadding: AppTheme.spaceMd
                spacing: AppTheme.spaceMd
                readonly property real innerWidth: width - leftPadding - rightPadding

                // ---- loading ----
                Column {
                    objectName: "qrLoadingView"
                    visible: root.view === "loading"
                    width: body.innerWidth
                    spacing: AppTheme.spaceMd
                    topPadding: AppTheme.spaceXl
                    bottomPadding: AppTheme.spaceXl
                    BusyIndicator {
                        running: parent.visible
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Generating QR Code...")
                        color: AppTheme.onSurface
                    }
                }

                // ---- error ----
                Column {
                    objectName: "qrErrorView"
                    visible: root.view === "error"
                    width: body.innerWidth
                    spacing: AppTheme.spaceMd
                    topPadding: AppTheme.spaceLg
                    Icon {
                        name: "error_outline"
                        size: AppTheme.iconXl
                        color: AppTheme.dangerText
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Failed to Generate QR Code")
                        textStyle: "title"
                        color: AppTheme.onSurface
                    }
                    AppText {
                        objectName: "qrErrorText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: root.modal ? root.modal.errorText : ""
                        color: AppTheme.mutedText
                    }
                    PrimaryButton {
                        objectName: "qrRetry"
                        visible: root.modal !== null && root.modal.retryAllowed
                        width: parent.width
                        iconName: "refresh"
                        text: qsTr("Retry")
                        onClicked: root.modal.retry()
                    }
                    AppButton {
                        objectName: "qrErrorCancelOrder"
                        visible: root.modal !== null && root.modal.errorOffersCancel
                        kind: "danger"
                        width: parent.width
                        text: qsTr("Cancel Order")
                        onClicked: root.modal.requestCancel()
                    }
                }

                // ---- success ----
                Column {
                    objectName: "qrSuccessView"
                    visible: root.view === "success"
                    width: body.innerWidth
                    spacing: AppTheme.spaceMd
                    topPadding: AppTheme.spaceXl
                    bottomPadding: AppTheme.spaceXl
                    Rectangle {
                        width: AppTheme.iconXl + 2 * AppTheme.spaceLg
                        height: width
                        radius: width / 2
                        color: AppTheme.successFill
                        anchors.horizontalCenter: parent.horizontalCenter
                        Icon {
                            anchors.centerIn: parent
                            name: "check"
                            size: AppTheme.iconXl
                            color: AppTheme.onShade
                        }
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Payment Successful!")
                        textStyle: "title"
                        color: AppTheme.successText
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Processing your order...")
                        color: AppTheme.mutedText
                    }
                }

                // ---- the code ----
                Column {
                    objectName: "qrCodeView"
                    visible: root.view === "qr"
                    width: body.innerWidth
                    // Close enough that the whole view, footer included, fits a landscape
                    // kiosk screen without scrolling.
                    spacing: AppTheme.spaceSm

                    Rectangle {
                        objectName: "qrOrderPill"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: orderText.implicitWidth + 2 * AppTheme.spaceMd
                        height: orderText.implicitHeight + AppTheme.spaceSm
                        radius: height / 2
                        color: AppTheme.menuAccentTint
                        AppText {
                            id: orderText
                            anchors.centerIn: parent
                            text: qsTr("Order #") + (root.modal ? root.modal.orderSerialNo : "")
                            textStyle: "label"
                            color: AppTheme.accentText
                        }
                    }

                    Rectangle {
                        id: banner
                        objectName: "qrCountdown"
                        readonly property bool urgent: root.modal !== null && root.modal.urgent
                        width: parent.width
                        height: bannerRow.implicitHeight + 2 * AppTheme.spaceSm
                        radius: AppTheme.radiusMd
                        color: urgent ? AppTheme.stockErrorTint : AppTheme.successTint
                        Row {
                            id: bannerRow
                            anchors.centerIn: parent
                            spacing: AppTheme.spaceSm
                            Icon {
                                name: "schedule"
                                size: AppTheme.iconSm
                                color: banner.urgent ? AppTheme.dangerText : AppTheme.successText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                objectName: "qrCountdownText"
                                text: qsTr("Expires in ") + (root.modal ? root.modal.formattedTime : "")
                                textStyle: "bodyStrong"
                                color: banner.urgent ? AppTheme.dangerText : AppTheme.successText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    Rectangle {
                        objectName: "qrCodeBox"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: AppTheme.qrCodeSide + 2 * AppTheme.spaceMd
                        height: width
                        radius: AppTheme.radiusMd
                        color: AppTheme.onShade
                        border.width: AppTheme.hairline
                        border.color: AppTheme.divider

                        Item {
                            id: codeArea
                            anchors.centerIn: parent
                            width: AppTheme.qrCodeSide
                            height: AppTheme.qrCodeSide
                            clip: true

                            Image {
                                id: code
                                objectName: "qrCodeImage"
                                anchors.fill: parent
                                source: root.modal ? root.modal.codeSource : ""
                                sourceSize.width: root.modal && root.modal.codeIsDrawn ? AppTheme.qrCodeSide : undefined
                                fillMode: root.modal && root.modal.codeIsDrawn ? Image.PreserveAspectFit
                                                                                 : Image.PreserveAspectCrop
                                smooth: false
                                cache: false
                                asynchronous: !(root.modal && root.modal.codeIsDrawn)
                            }
                            Rectangle {
                                objectName: "qrCodeLoading"
                                anchors.fill: parent
                                visible: code.status === Image.Loading
                                color: AppTheme.menuPlaceholder
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    running: parent.visible
                                }
                            }
                            Rectangle {
                                objectName: "qrCodeFailed"
                                anchors.fill: parent
                                visible: code.status === Image.Error
                                    || (code.status === Image.Null && root.view === "qr")
                                color: AppTheme.menuPlaceholder
                                Column {
                                    anchors.centerIn: parent
                                    width: parent.width - 2 * AppTheme.spaceSm
                                    spacing: AppTheme.spaceSm
                                    Icon {
                                        name: "broken_image"
                                        size: AppTheme.iconLg
                                        color: AppTheme.mutedText
                                        anchors.horizontalCenter: parent.horizontalCenter
                                    }
                                    AppText {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.WordWrap
                                        text: qsTr("Failed to load QR code")
                                        textStyle: "caption"
                                        color: AppTheme.darkGreyText
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "qrExpiredOverlay"
                                anchors.fill: parent
                                visible: root.modal !== null && root.modal.expired
                                color: AppTheme.outOfStockShade
                                Column {
                                    anchors.centerIn: parent
                                    spacing: AppTheme.spaceSm
                                    Icon {
                                        name: "warning_amber"
                                        size: AppTheme.iconLg
                                        color: AppTheme.onShade
                                        anchors.horizontalCenter: parent.horizontalCenter
                                    }
                                    AppText {
                                        width: codeArea.width - 2 * AppTheme.spaceSm
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.WordWrap
                                        text: qsTr("QR Code Expired")
                                        textStyle: "label"
                                        font.weight: Font.Bold
                                        color: AppTheme.onShade
                                        anchors.horizontalCenter: parent.horizontalCenter
                                    }
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "qrAmountBar"
                        width: parent.width
                        height: Math.max(amountLabel.implicitHeight, amountValue.implicitHeight)
                            + 2 * AppTheme.spaceSm
                        radius: AppTheme.radiusMd
                        color: AppTheme.menuAccentTint
                        AppText {
                            id: amountLabel
                            anchors.left: parent.left
                            anchors.leftMargin: AppTheme.spaceMd
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Amount to Pay")
                            color: AppTheme.onSurface
                        }
                        AppText {
                            id: amountValue
                            objectName: "qrAmount"
                            anchors.right: parent.right
                            anchors.rightMargin: AppTheme.spaceMd
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.modal ? root.modal.amountText : ""
                            textStyle: "title"
                            color: AppTheme.accentText
                        }
                    }

                    PrimaryButton {
                        objectName: "qrRetryPayment"
                        visible: root.modal !== null && root.modal.retryAllowed
                        width: parent.width
                        iconName: "refresh"
                        text: qsTr("Retry Payment")
                        onClicked: root.modal.retry()
                    }
                    AppButton {
                        objectName: "qrCancelOrder"
                        kind: "danger"
                        width: parent.width
                        text: qsTr("Cancel Order")
                        onClicked: root.modal.requestCancel()
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Cancelling will abort your placed order. This cannot be undone.")
                        textStyle: "caption"
                        color: AppTheme.mutedText
                    }

                    // ---- footer ----
                    Column {
                        objectName: "qrFooter"
                        width: parent.width
                        spacing: AppTheme.spaceXs
                        Rectangle {
                            width: parent.width
                            height: AppTheme.hairline
                            color: AppTheme.divider
                        }
                        AppText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("Pay using any UPI app")
                            textStyle: "caption"
                            color: AppTheme.mutedText
                        }
                        Row {
                            objectName: "qrUpiApps"
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: AppTheme.spaceMd
                            UpiAppLogo { source: root.modal ? root.modal.assetUrl("images/gpay-logo.png") : ""; caption: "GPay" }
                            UpiAppLogo { source: root.modal ? root.modal.assetUrl("images/phonepe-logo.png") : ""; caption: "PhonePe" }
                            UpiAppLogo { source: root.modal ? root.modal.assetUrl("images/paytm-logo.png") : ""; caption: "Paytm" }
                            UpiAppLogo { source: root.modal ? root.modal.assetUrl("images/upi-logo.png") : ""; caption: "UPI" }
                        }
                        Row {
                            objectName: "qrPoweredBy"
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: AppTheme.spaceXs
                            readonly property color brand: {
                                switch (root.modal ? root.modal.gatewayBrand : "") {
                                case "cashfree": return AppTheme.brandCashfree
                                case "paytm": return AppTheme.brandPaytm
                                case "phonepe": return AppTheme.brandPhonePe
                                default: return AppTheme.brandRazorpay
                                }
                            }
                            AppText {
                                text: qsTr("Powered by ")
                                textStyle: "caption"
                                color: AppTheme.mutedText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Image {
                                id: gatewayLogo
                                objectName: "qrGatewayLogo"
                                visible: root.modal !== null && root.modal.gatewayShowsLogo
                                    && status === Image.Ready
                                source: root.modal && root.modal.gatewayShowsLogo ? root.modal.gatewayLogo : ""
                                height: AppTheme.qrGatewayLogoHeight
                                fillMode: Image.PreserveAspectFit
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                objectName: "qrGatewayName"
                                visible: !gatewayLogo.visible
                                text: root.modal ? root.modal.gatewayName : ""
                                textStyle: "caption"
                                font.weight: Font.Bold
                                color: parent.brand
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Row {
                            id: secureRow
                            objectName: "qrSecureNote"
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: AppTheme.spaceXs
                            Icon {
                                id: shield
                                name: "verified_user"
                                size: AppTheme.iconSm
                                color: AppTheme.successText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                width: Math.min(implicitWidth,
                                    body.innerWidth - shield.width - secureRow.spacing)
                                text: qsTr("256-bit SSL Encrypted  •  PCI DSS Compliant")
                                textStyle: "caption"
                                wrapMode: Text.WordWrap
                                horizontalAlignment: Text.AlignHCenter
                                color: AppTheme.mutedText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }

    // A UPI app's logo, 30 high; its caption stands in when the picture does not load.
    component UpiAppLogo: Item {
        id: logo
        property url source
        property string caption: ""
        objectName: "upiApp_" + caption
        implicitWidth: picture.status === Image.Ready ? picture.width : label.implicitWidth
        implicitHeight: AppTheme.qrAppLogoHeight
        Image {
            id: picture
            height: AppTheme.qrAppLogoHeight
            fillMode: Image.PreserveAspectFit
            source: logo.source
            visible: status === Image.Ready
        }
        AppText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            visible: picture.status !== Image.Ready
            text: logo.caption
            textStyle: "caption"
            font.weight: Font.DemiBold
            color: AppTheme.darkGreyText
        }
    }
}

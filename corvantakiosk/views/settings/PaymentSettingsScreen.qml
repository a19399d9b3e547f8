pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The payment integrations page: four integrations, each "Not Configured", and how one is
// configured. Static: it reads nothing and nothing on it reacts to a tap. Only its route opens
// it.
Rectangle {
    id: root
    objectName: "PaymentSettingsScreen"
    color: AppTheme.background

    PaymentIntegrationsModel {
        id: integrations
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
        clip: true

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceLg

            AppText {
                objectName: "paymentTitle"
                text: qsTr("Payment Integrations")
                textStyle: "headline"
            }
            Repeater {
                model: integrations
                delegate: Card {
                    id: integration
                    required property string name
                    required property string description
                    required property string iconName
                    required property string status

                    objectName: "integration_" + name
                    width: column.width
                    implicitHeight: Math.max(iconBox.height, texts.implicitHeight) + 2 * padding

                    Rectangle {
                        id: iconBox
                        width: AppTheme.integrationIconBox
                        height: width
                        radius: AppTheme.radiusSm
                        color: AppTheme.primaryContainer
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter

                        Icon {
                            anchors.centerIn: parent
                            name: integration.iconName
                            size: AppTheme.iconMd
                            color: AppTheme.accentText
                        }
                    }
                    Column {
                        id: texts
                        anchors.left: iconBox.right
                        anchors.leftMargin: AppTheme.spaceMd
                        anchors.right: statusText.left
                        anchors.rightMargin: AppTheme.spaceMd
                        anchors.verticalCenter: parent.verticalCenter

                        AppText {
                            width: parent.width
                            text: integration.name
                            textStyle: "bodyStrong"
                            elide: Text.ElideRight
                        }
                        AppText {
                            width: parent.width
                            text: integration.description
                            textStyle: "caption"
                            color: AppTheme.mutedText
                            elide: Text.ElideRight
                        }
                    }
                    AppText {
                        id: statusText
                        objectName: "integrationStatus"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: integration.status
                        textStyle: "label"
                        color: AppTheme.accentText
                    }
                }
            }
            AppText {
                text: qsTr("How to Configure")
                textStyle: "title"
            }
            AppText {
                objectName: "configureSteps"
                width: parent.width
                wrapMode: Text.WordWrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
                color: AppTheme.mutedText
                text: qsTr("1. Select the payment integration you want to configure.") + "\n"
                    + qsTr("2. Follow the provided instructions carefully.") + "\n"
                    + qsTr("3. Obtain necessary API keys or credentials.") + "\n"
                    + qsTr("4. Enter the details in the configuration screen.")
            }
        }
    }
}

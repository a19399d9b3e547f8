import QtQuick
import QtQuick.Controls
import Corvanta
import Kiosk.Platform

// Changes the weight of a weighed cart line. The weight is typed in grams (millilitres for a
// litre line); "Update" closes with the new weight in the line's storage unit, anything else
// closes without a change.
DialogFrame {
    id: root
    objectName: "WeightEditDialog"

    // The line's row in the cart.
    property int row: -1

    iconName: "scale"
    iconColor: AppTheme.accentText
    title: qsTr("Edit Weight")
    contentWidth: Math.max(AppTheme.dialogMinWidth, AppTheme.windowWidth * 0.85 - 2 * padding)

    WeightEditState {
        id: state
        row: root.row
    }

    IconButton {
        objectName: "weightClose"
        parent: root.headerRow
        iconName: "close"
        onClicked: Platform.notices.closeTop()
    }

    Rectangle {
        width: parent.width
        height: lineName.implicitHeight + 2 * AppTheme.spaceMd
        radius: AppTheme.radiusMd
        color: AppTheme.background
        AppText {
            id: lineName
            objectName: "weightLineName"
            anchors.fill: parent
            anchors.margins: AppTheme.spaceMd
            text: state.lineName
            textStyle: "bodyStrong"
            color: AppTheme.onSurface
            elide: Text.ElideRight
        }
    }

    Column {
        width: parent.width
        spacing: AppTheme.spaceXs
        AppText {
            text: qsTr("Weight")
            textStyle: "label"
            color: AppTheme.mutedText
        }
        Rectangle {
            width: parent.width
            height: AppTheme.touchTarget
            radius: AppTheme.radiusMd
            color: AppTheme.card
            border.width: weightField.activeFocus ? 2 : 1
            border.color: weightField.activeFocus ? AppTheme.menuAccent : AppTheme.outline
            TextField {
                id: weightField
                objectName: "weightField"
                anchors.left: parent.left
                anchors.right: unitLabel.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: AppTheme.spaceMd
                font.family: AppTheme.bodyFont
                font.pixelSize: AppTheme.textBodyLarge
                color: AppTheme.onSurface
                background: null
                focus: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9.]*/
                }
                text: state.initialText
                onTextChanged: state.setText(text)
            }
            AppText {
                id: unitLabel
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceMd
                anchors.verticalCenter: parent.verticalCenter
                text: state.displayUnit
                color: AppTheme.mutedText
            }
        }
    }

    Rectangle {
        width: parent.width
        height: summaryColumn.implicitHeight + 2 * AppTheme.spaceMd
        radius: AppTheme.radiusMd
        color: AppTheme.menuAccentTint
        border.width: 1
        border.color: AppTheme.menuAccentBorder

        component SummaryRow: Item {
            property alias label: rowLabel.text
            property alias value: rowValue.text
            property alias valueName: rowValue.objectName
            property bool strong: false
            width: parent.width
            height: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)
            AppText {
                id: rowLabel
                textStyle: parent.strong ? "bodyStrong" : "body"
                color: AppTheme.onSurface
            }
            AppText {
                id: rowValue
                anchors.right: parent.right
                textStyle: parent.strong ? "bodyStrong" : "body"
                color: parent.strong ? AppTheme.accentText : AppTheme.onSurface
            }
        }

        Column {
            id: summaryColumn
            x: AppTheme.spaceMd
            y: AppTheme.spaceMd
            width: parent.width - 2 * AppTheme.spaceMd
            spacing: AppTheme.spaceSm
            SummaryRow {
                label: state.priceLabel
                value: state.priceText
                valueName: "weightPrice"
            }
            SummaryRow {
                label: qsTr("Weight")
                value: state.weightText
                valueName: "weightValue"
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.menuAccentBorder
            }
            SummaryRow {
                label: qsTr("Total Price")
                value: state.totalText
                valueName: "weightTotal"
                strong: true
            }
        }
    }

    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        SecondaryButton {
            objectName: "weightCancel"
            width: (parent.width - parent.spacing) / 2
            text: qsTr("Cancel")
            onClicked: Platform.notices.closeTop()
        }
        PrimaryButton {
            objectName: "weightUpdate"
            width: (parent.width - parent.spacing) / 2
            enabled: state.canUpdate
            text: qsTr("Update")
            onClicked: Platform.notices.closeTop(state.storageWeight)
        }
    }
}

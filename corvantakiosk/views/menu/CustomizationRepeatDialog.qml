import QtQuick
import Corvanta
import Kiosk.Platform

// Asked when a product already in the cart with customisations is added again: repeat the
// same configuration or make a new one. Each button closes the dialog with its answer
// ("repeat" or "new"); the caller then runs the action.
DialogFrame {
    id: root
    objectName: "CustomizationRepeatDialog"

    property string productName: ""

    title: qsTr("Item Already in Cart")
    contentWidth: AppTheme.repeatDialogWidth - 2 * padding

    component Choice: SelectableTile {
        id: choice
        property string heading: ""
        property string answer: ""
        selected: true
        look: "solid"
        wrapTitle: true
        padding: AppTheme.spaceLg
        width: (parent.width - AppTheme.spaceMd) / 2
        text: heading
        onClicked: Platform.notices.closeTop(choice.answer)
        contentItem: Column {
            spacing: AppTheme.spaceXs
            Icon {
                name: choice.iconName
                color: choice.foreground
                anchors.horizontalCenter: parent.horizontalCenter
            }
            AppText {
                width: parent.width
                text: choice.heading
                textStyle: "bodyStrong"
                color: choice.foreground
                horizontalAlignment: Text.AlignHCenter
            }
            AppText {
                width: parent.width
                text: choice.subtitle
                textStyle: "caption"
                color: choice.foreground
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    AppText {
        objectName: "repeatMessage"
        width: parent.width
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: qsTr("You already have %1 in your cart with customizations. Would you like to:")
            .arg("<font color=\"" + AppTheme.accentText + "\"><b>" + root.productName.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b></font>")
        color: AppTheme.onSurface
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        Choice {
            objectName: "repeatSame"
            accent: AppTheme.accentFill
            iconName: "content_copy"
            heading: qsTr("Repeat Same")
            subtitle: qsTr("Add same customization")
            answer: "repeat"
        }
        Choice {
            objectName: "createNew"
            accent: AppTheme.accentFillDeep
            iconName: "edit"
            heading: qsTr("Create New")
            subtitle: qsTr("New customization")
            answer: "new"
        }
    }
}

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
    contentWidth: 500 - 2 * padding

    component Choice: Rectangle {
        id: choice
        property string iconName: ""
        property string heading: ""
        property string subtitle: ""
        property string answer: ""
        width: (parent.width - AppTheme.spaceMd) / 2
        height: choiceColumn.implicitHeight + 2 * AppTheme.spaceLg
        radius: AppTheme.radiusMd

        Column {
            id: choiceColumn
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceMd
            spacing: AppTheme.spaceXs
            Icon {
                name: choice.iconName
                color: AppTheme.onPrimary
                anchors.horizontalCenter: parent.horizontalCenter
            }
            AppText {
                width: parent.width
                text: choice.heading
                textStyle: "bodyStrong"
                color: AppTheme.onPrimary
                horizontalAlignment: Text.AlignHCenter
            }
            AppText {
                width: parent.width
                text: choice.subtitle
                textStyle: "caption"
                color: AppTheme.onPrimary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: Platform.notices.closeTop(choice.answer)
        }
    }

    AppText {
        objectName: "repeatMessage"
        width: parent.width
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: qsTr("You already have %1 in your cart with customizations. Would you like to:")
            .arg("<font color=\"" + AppTheme.menuAccent + "\"><b>" + root.productName.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b></font>")
        color: AppTheme.onSurface
    }
    Row {
        width: parent.width
        spacing: AppTheme.spaceMd
        Choice {
            objectName: "repeatSame"
            color: AppTheme.menuAccent
            iconName: "content_copy"
            heading: qsTr("Repeat Same")
            subtitle: qsTr("Add same customization")
            answer: "repeat"
        }
        Choice {
            objectName: "createNew"
            color: AppTheme.menuAccentDark
            iconName: "edit"
            heading: qsTr("Create New")
            subtitle: qsTr("New customization")
            answer: "new"
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The "Category Layout" settings page: how the menu lays out its categories on this kiosk (a
// column beside the products or a strip above them) and the way into the editor of the
// kiosk's own category order.
Rectangle {
    id: root
    objectName: "CategoryLayoutSettings"
    color: AppTheme.background

    CategoryLayoutPage {
        id: page
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceMd

            AppText {
                objectName: "layoutHeading"
                text: qsTr("Category Layout")
                textStyle: "headline"
                color: AppTheme.onBackground
            }
            AppText {
                width: parent.width
                text: qsTr("Vertical keeps the category list beside the products. Horizontal shows a swipeable strip above the products, with an All button for long lists.")
                wrapMode: Text.WordWrap
                color: AppTheme.mutedText
            }

            Flow {
                width: parent.width
                spacing: AppTheme.spaceMd

                Repeater {
                    model: [
                        { value: "vertical", title: qsTr("Vertical"), subtitle: qsTr("Side list"), icon: "view_sidebar" },
                        { value: "horizontal", title: qsTr("Horizontal"), subtitle: qsTr("Top strip"), icon: "view_stream" }
                    ]
                    delegate: SelectableTile {
                        required property var modelData
                        objectName: "layoutOption_" + modelData.value
                        width: Math.max(AppTheme.tileMinWidth * 2, (column.width - AppTheme.spaceMd) / 2 - 1)
                        height: AppTheme.tileMd + AppTheme.controlHeightSm
                        layout: "tile"
                        look: "tint"
                        iconName: modelData.icon
                        text: modelData.title
                        subtitle: modelData.subtitle
                        selected: page.layout === modelData.value
                        onClicked: page.setLayout(modelData.value)
                    }
                }
            }

            Item {
                width: 1
                height: AppTheme.spaceLg
            }
            AppText {
                text: qsTr("Category Order")
                textStyle: "headline"
                color: AppTheme.onBackground
            }
            AppText {
                width: parent.width
                text: qsTr("Drag categories into the order this kiosk should show them. This overrides the order set in the admin panel, for this kiosk only.")
                wrapMode: Text.WordWrap
                color: AppTheme.mutedText
            }

            Flow {
                width: parent.width
                spacing: AppTheme.spaceLg

                PrimaryButton {
                    objectName: "arrangeCategories"
                    iconName: "swap_vert"
                    text: qsTr("Arrange categories")
                    onClicked: page.openEditor(AppTheme.windowWidth, AppTheme.windowHeight)
                }
                AppText {
                    objectName: "orderStatus"
                    height: AppTheme.controlHeight
                    verticalAlignment: Text.AlignVCenter
                    text: page.orderStatus
                    color: AppTheme.mutedText
                }
            }
        }
    }
}

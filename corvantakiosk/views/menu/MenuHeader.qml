import QtQuick
import QtQuick.Controls
import Corvanta

// The menu's header: the outlet logo, the search box, the filters control and the start-over
// button. Every change of the field's text searches at once; a query emptied elsewhere (a card
// after an add) empties the field; a query left from an earlier visit is cleared as the page
// opens.
Rectangle {
    id: root
    objectName: "menuHeader"

    property MenuPageController controller
    readonly property real boxHeight: 52 * AppTheme.textBody / 18

    implicitHeight: boxHeight + 2 * AppTheme.spaceSm
    color: AppTheme.card

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.divider
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: AppTheme.spaceSm
        spacing: AppTheme.spaceSm

        Item {
            id: logoBox
            objectName: "menuLogo"
            visible: StoreInfo.logoUrl.length > 0 && logo.status !== Image.Error
            width: visible ? Window.width / 4 - 16 : 0
            height: root.boxHeight
            Image {
                id: logo
                anchors.fill: parent
                source: StoreInfo.logoUrl
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                sourceSize.height: Math.ceil(height)
            }
        }

        Rectangle {
            id: searchBox
            objectName: "menuSearchBox"
            width: row.width - (logoBox.visible ? logoBox.width + row.spacing : 0)
                - (filters.width > 0 ? filters.width + row.spacing : 0) - startOver.width - row.spacing
            height: root.boxHeight
            radius: AppTheme.radiusMd
            color: AppTheme.menuPlaceholder
            border.width: field.activeFocus ? 2 : 0
            border.color: AppTheme.menuAccent

            Icon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: AppTheme.iconSm
                color: AppTheme.mutedText
            }
            TextField {
                id: field
                objectName: "menuSearchField"
                anchors.left: searchIcon.right
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.leftMargin: AppTheme.spaceXs
                anchors.rightMargin: AppTheme.spaceXs
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: StoreInfo.isRetailOutlet ? qsTr("Search for products...")
                                                          : qsTr("Search for dishes...")
                font.pixelSize: AppTheme.textBody
                // The letters keyboard, in small letters and without word suggestions.
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                background: null
                color: AppTheme.onSurface
                onTextChanged: if (MenuLocator.menu) MenuLocator.menu.setSearchQuery(text)
            }
            IconButton {
                id: clearButton
                objectName: "menuSearchClear"
                visible: field.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: root.boxHeight
                height: root.boxHeight
                iconName: "close"
                iconColor: AppTheme.mutedText
                onClicked: field.clear()
            }
        }

        ProductFilters {
            id: filters
            controller: root.controller
            height: root.boxHeight
        }

        AbstractButton {
            id: startOver
            objectName: "menuStartOver"
            width: root.boxHeight
            height: root.boxHeight
            Accessible.name: qsTr("Start over")
            onClicked: if (root.controller) root.controller.startOver()
            background: Rectangle {
                radius: AppTheme.radiusMd
                color: startOver.down ? AppTheme.menuAccentTint : AppTheme.card
                border.width: 1
                border.color: AppTheme.menuAccentBorder
            }
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "home"
                    size: AppTheme.iconMd
                    color: AppTheme.menuAccent
                }
            }
        }
    }

    Connections {
        target: MenuLocator.menu
        function onSearchQueryChanged() {
            if (MenuLocator.menu && MenuLocator.menu.searchQuery.length === 0 && field.text.length > 0)
                field.clear()
        }
    }

    Component.onCompleted: if (MenuLocator.menu) MenuLocator.menu.setSearchQuery("")
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta
import Kiosk.Platform

// The filter sheet: the sections the outlet offers, each a flow of chips that take effect at
// once, "Clear All" and "Apply". Beyond six brands a search narrows the brand chips.
BottomSheetFrame {
    id: root
    objectName: "ProductFiltersSheet"

    required property MenuPageController controller
    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property real chipSpacing: AppTheme.spaceSm
    readonly property real screenHeight: Window.height > 0 ? Window.height : 800

    implicitHeight: screenHeight * 0.55

    // One chip of a section's chip model.
    component FilterChip: SheetChip {
        property string section
        required property string value
        required property string label
        required selected
        required chipColor
        objectName: "filterChip_" + section + "_" + value
        text: label
        onClicked: root.controller.toggleChip(section, value)
    }

    contentWidth: Math.min(width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)

    component SectionTitle: AppText {
        textStyle: "caption"
        font.weight: Font.Bold
        font.letterSpacing: 1.2
        color: AppTheme.mutedText
    }

    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, clearAll.implicitHeight)
        AppText {
            id: title
            text: qsTr("Filters")
            textStyle: "title"
            font.weight: Font.Bold
            color: AppTheme.onSurface
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: clearAll
            objectName: "filtersClearAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: AppTheme.spaceMd
            rightPadding: AppTheme.spaceMd
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: AppTheme.touchTargetMin
            onClicked: if (root.controller) root.controller.clearAllFilters()
            contentItem: AppText {
                text: qsTr("Clear All")
                textStyle: "label"
                font.weight: Font.Bold
                color: AppTheme.menuAccent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        id: body
        width: parent.width
        // The sheet's height is fixed when it opens (a share of the screen); the sections
        // scroll within what the header and "Apply" leave.
        height: root.height - 4 * AppTheme.spaceLg - AppTheme.spaceXl - AppTheme.spaceSm
            - AppTheme.touchTargetMin - AppTheme.touchTarget - AppTheme.spaceXs
        contentHeight: sections.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections
            width: body.width
            spacing: AppTheme.spaceLg

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.vegOffered
                SectionTitle { text: qsTr("VEG / NON-VEG") }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.vegChipModel : null
                        delegate: FilterChip { section: "veg" }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.genderChips.length > 0
                SectionTitle { text: qsTr("GENDER") }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.genderChipModel : null
                        delegate: FilterChip { section: "gender" }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.natureOffered
                SectionTitle { text: qsTr("PRODUCT / SERVICE") }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.natureChipModel : null
                        delegate: FilterChip { section: "nature" }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.ageGroups.length > 0
                SectionTitle { text: qsTr("AGE GROUP") }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.ageChipModel : null
                        delegate: FilterChip { section: "age" }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.brands.length > 0
                SectionTitle { text: qsTr("BRAND") }
                TextField {
                    objectName: "filtersBrandSearch"
                    visible: root.controller !== null && root.controller.brandSearchShown
                    width: parent.width
                    placeholderText: qsTr("Search brands")
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    font.pixelSize: AppTheme.textLabel
                    leftPadding: AppTheme.iconSm + 2 * AppTheme.spaceXs
                    onTextChanged: if (root.controller) root.controller.brandSearch = text
                    Icon {
                        anchors.left: parent.left
                        anchors.leftMargin: AppTheme.spaceXs
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: AppTheme.iconSm
                        color: AppTheme.mutedText
                    }
                }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.brandChipModel : null
                        delegate: FilterChip { section: "brand" }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: AppTheme.spaceSm
                visible: root.controller !== null && root.controller.colors.length > 0
                SectionTitle { text: qsTr("COLOR") }
                Flow {
                    width: parent.width
                    spacing: root.chipSpacing
                    Repeater {
                        model: root.controller ? root.controller.colorChipModel : null
                        delegate: FilterChip { section: "color" }
                    }
                }
            }
        }
    }

    PrimaryButton {
        objectName: "filtersApply"
        width: parent.width
        text: qsTr("Apply")
        font.weight: Font.Bold
        onClicked: Platform.notices.closeTop()
    }
}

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
    property string brandSearch: ""
    readonly property MenuViewModel menu: MenuLocator.menu
    readonly property real chipSpacing: AppTheme.spaceSm
    readonly property real screenHeight: Window.height > 0 ? Window.height : 800

    implicitHeight: screenHeight * 0.55

    function holds(list: var, value: string): bool {
        return list.indexOf(value) >= 0
    }

    function colorOf(section: string, value: string): color {
        return root.controller ? root.controller.chipColor(section, value) : AppTheme.menuAccent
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
                    SheetChip {
                        objectName: "filterChip_veg_all"
                        text: qsTr("All")
                        chipColor: root.colorOf("veg", "")
                        selected: root.menu !== null && !root.menu.vegOnly && !root.menu.nonVegOnly
                        onClicked: {
                            root.menu.toggleVegFilter(false)
                            root.menu.toggleNonVegFilter(false)
                        }
                    }
                    SheetChip {
                        objectName: "filterChip_veg_veg"
                        text: qsTr("Veg")
                        chipColor: root.colorOf("veg", "veg")
                        selected: root.menu !== null && root.menu.vegOnly
                        onClicked: root.menu.toggleVegFilter(!root.menu.vegOnly)
                    }
                    SheetChip {
                        objectName: "filterChip_veg_nonveg"
                        text: qsTr("Non-Veg")
                        chipColor: root.colorOf("veg", "nonveg")
                        selected: root.menu !== null && root.menu.nonVegOnly
                        onClicked: root.menu.toggleNonVegFilter(!root.menu.nonVegOnly)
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
                        model: root.controller ? root.controller.genderChips : []
                        delegate: SheetChip {
                            required property string modelData
                            objectName: "filterChip_gender_" + modelData
                            text: modelData === "male" ? qsTr("Male")
                                : modelData === "female" ? qsTr("Female") : qsTr("Unisex")
                            chipColor: root.colorOf("gender", modelData)
                            selected: root.menu !== null && (modelData === "male" ? root.menu.genderMale
                                : modelData === "female" ? root.menu.genderFemale : root.menu.genderUnisex)
                            onClicked: root.menu.toggleGenderFilter(modelData)
                        }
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
                    SheetChip {
                        objectName: "filterChip_nature_product"
                        text: qsTr("Product")
                        chipColor: root.colorOf("nature", "product")
                        selected: root.menu !== null && root.menu.natureProduct
                        onClicked: root.menu.toggleNatureFilter("product")
                    }
                    SheetChip {
                        objectName: "filterChip_nature_service"
                        text: qsTr("Service")
                        chipColor: root.colorOf("nature", "service")
                        selected: root.menu !== null && root.menu.natureService
                        onClicked: root.menu.toggleNatureFilter("service")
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
                        model: root.controller ? root.controller.ageGroups : []
                        delegate: SheetChip {
                            required property string modelData
                            objectName: "filterChip_age_" + modelData
                            text: (root.controller ? root.controller.ageGroupLabel(modelData) : modelData)
                            chipColor: root.colorOf("age", modelData)
                            selected: root.menu !== null && root.holds(root.menu.selectedAgeGroups, modelData)
                            onClicked: root.menu.toggleAgeGroupFilter(modelData)
                        }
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
                    onTextChanged: root.brandSearch = text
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
                        model: root.controller ? root.controller.brandsMatching(root.brandSearch) : []
                        delegate: SheetChip {
                            required property string modelData
                            objectName: "filterChip_brand_" + modelData
                            text: modelData
                            chipColor: root.colorOf("brand", modelData)
                            selected: root.menu !== null && root.holds(root.menu.selectedBrands, modelData)
                            onClicked: root.menu.toggleBrandFilter(modelData)
                        }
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
                        model: root.controller ? root.controller.colors : []
                        delegate: SheetChip {
                            required property string modelData
                            objectName: "filterChip_color_" + modelData
                            text: modelData
                            chipColor: root.colorOf("color", modelData)
                            selected: root.menu !== null && root.holds(root.menu.selectedColors, modelData)
                            onClicked: root.menu.toggleColorFilter(modelData)
                        }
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

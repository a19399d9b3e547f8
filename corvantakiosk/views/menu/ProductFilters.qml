import QtQuick
import Corvanta

// The header's filters control: "FILTERS", or "FILTERS (n)" filled in the accent when n
// filters are on; a tap opens the filter sheet. No room at all when the outlet and its
// catalogue offer no filter.
SelectableTile {
    id: root
    objectName: "menuFilters"

    property MenuPageController controller
    readonly property bool offered: controller !== null && controller.filtersOffered

    visible: offered
    selected: offered && controller.activeFilterCount > 0
    look: "solid"
    width: offered ? implicitWidth : 0
    text: controller ? controller.filterLabel : ""
    onClicked: controller.openFilters()

    contentItem: Row {
        spacing: AppTheme.spaceXs
        Icon {
            name: "tune"
            size: AppTheme.iconSm
            color: root.selected ? AppTheme.onAccentFill : AppTheme.darkGreyText
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            objectName: "menuFiltersLabel"
            text: root.text
            textStyle: "label"
            font.weight: Font.Bold
            color: root.selected ? AppTheme.onAccentFill : AppTheme.darkGreyText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

import QtQuick
import QtQuick.Controls
import Corvanta

// The header's filters control: "FILTERS", or "FILTERS (n)" filled in the accent when n
// filters are on; a tap opens the filter sheet. No room at all when the outlet and its
// catalogue offer no filter.
AbstractButton {
    id: root
    objectName: "menuFilters"

    property MenuPageController controller
    readonly property bool offered: controller !== null && controller.filtersOffered
    readonly property bool active: offered && controller.activeFilterCount > 0

    visible: offered
    width: offered ? implicitWidth : 0
    leftPadding: AppTheme.spaceMd
    rightPadding: AppTheme.spaceMd
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    onClicked: controller.openFilters()

    background: Rectangle {
        radius: AppTheme.radiusMd
        color: root.active ? AppTheme.menuAccent : (root.down ? AppTheme.menuPlaceholder : AppTheme.card)
        border.width: root.active ? 0 : 1
        border.color: AppTheme.outline
    }
    contentItem: Row {
        spacing: AppTheme.spaceXs
        Icon {
            name: "tune"
            size: AppTheme.iconSm
            color: root.active ? AppTheme.onPrimary : AppTheme.darkGreyText
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            objectName: "menuFiltersLabel"
            text: root.controller ? root.controller.filterLabel : ""
            textStyle: "label"
            font.weight: Font.Bold
            color: root.active ? AppTheme.onPrimary : AppTheme.darkGreyText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

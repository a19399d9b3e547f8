import QtQuick
import Corvanta

// The branch information page of the staff settings: the branch's contact details and address,
// then its licence numbers, as the store record holds them. Read-only; no title of its own.
Rectangle {
    id: root
    objectName: "BranchInformationScreen"
    color: AppTheme.background

    BranchInformationPage {
        id: page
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

            InfoSection {
                objectName: "restaurantSection"
                width: parent.width
                title: qsTr("Restaurant Information")
                iconName: "store"
                rows: page.restaurantRows
            }
            InfoSection {
                objectName: "licenceSection"
                width: parent.width
                title: qsTr("Licenses & Tax Information")
                iconName: "badge"
                rows: page.licenceRows
            }
        }
    }
}

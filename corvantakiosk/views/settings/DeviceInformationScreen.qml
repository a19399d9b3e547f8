import QtQuick
import Corvanta

// The device information page of the staff settings: the device record this kiosk runs as,
// then its tenant and branch and the branch's contact details while they are set. Read-only;
// no title of its own.
Rectangle {
    id: root
    objectName: "DeviceInformationScreen"
    color: AppTheme.background

    DeviceInformationPage {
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
                objectName: "deviceSection"
                width: parent.width
                title: qsTr("Device Information")
                iconName: "devices"
                rows: page.deviceRows
            }
            InfoSection {
                objectName: "organizationSection"
                visible: page.showsOrganization
                width: parent.width
                title: qsTr("Organization Details")
                iconName: "store"
                rows: page.organizationRows
            }
            InfoSection {
                objectName: "branchDetailsSection"
                visible: page.showsBranchDetails
                width: parent.width
                title: qsTr("Branch Details")
                iconName: "location_on"
                rows: page.branchDetailRows
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// One branch of the company on a map, for the branch given as the route's argument: a header
// with its name that shrinks as the page scrolls, a greeting with its distance, and the
// location card with the map and "Navigate". While the argument is read the page shows a
// spinner; an argument without a branch id, or with values of the wrong kind, shows the error
// page with "Return to Home". This build has no map view: the map area is a stand-in that
// never becomes ready, and the spinner over it stays until the kiosk's position is known.
Rectangle {
    id: root
    objectName: "BranchDetailsScreen"
    color: AppTheme.card

    BranchDetailsState {
        id: details
    }

    // Loading.
    Column {
        objectName: "branchLoading"
        visible: details.loading
        anchors.centerIn: parent
        spacing: AppTheme.spaceMd

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
        }
        AppText {
            text: qsTr("Loading Details...")
            color: AppTheme.mutedText
        }
    }

    // The error page.
    Column {
        objectName: "branchError"
        visible: !details.loading && details.errorMessage.length > 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.contentMaxWidth)
        spacing: AppTheme.spaceMd

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: AppTheme.iconXl
            color: AppTheme.dangerText
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Oops!")
            textStyle: "headline"
            color: AppTheme.onSurface
        }
        AppText {
            objectName: "branchErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: details.errorMessage
            color: AppTheme.mutedText
        }
        PrimaryButton {
            objectName: "branchReturnHome"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Return to Home")
            onClicked: details.returnHome()
        }
    }

    // The branch.
    Item {
        objectName: "branchPage"
        visible: !details.loading && details.errorMessage.length === 0
        anchors.fill: parent

        Flickable {
            id: page
            anchors.fill: parent
            contentHeight: body.implicitHeight + AppTheme.branchHeaderExpandedHeight + 2 * AppTheme.spaceLg
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: AppTheme.spaceLg
                y: AppTheme.branchHeaderExpandedHeight + AppTheme.spaceLg
                width: parent.width - 2 * AppTheme.spaceLg
                spacing: AppTheme.spaceLg

                // The greeting.
                Card {
                    width: parent.width

                    Column {
                        width: parent.width
                        spacing: AppTheme.spaceSm

                        AppText {
                            objectName: "branchGreeting"
                            width: parent.width
                            textFormat: Text.StyledText
                            wrapMode: Text.WordWrap
                            text: details.greeting
                            textStyle: "bodyLarge"
                            color: AppTheme.onSurface
                        }
                        Row {
                            spacing: AppTheme.spaceXs

                            Icon {
                                name: "directions"
                                size: AppTheme.iconSm
                                color: AppTheme.accentText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                text: qsTr("Use the map below to find your way!")
                                font.italic: true
                                color: AppTheme.mutedText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }

                // The location card: the map and "Navigate".
                Card {
                    objectName: "branchLocation"
                    width: parent.width
                    padding: 0

                    Column {
                        width: parent.width

                        Row {
                            x: AppTheme.spaceLg
                            height: AppTheme.controlHeight
                            spacing: AppTheme.spaceSm

                            Icon {
                                name: "location_on"
                                color: AppTheme.accentText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppText {
                                text: qsTr("Location Details")
                                textStyle: "title"
                                color: AppTheme.onSurface
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Rectangle {
                            id: mapArea
                            objectName: "branchMapArea"
                            width: parent.width
                            height: AppTheme.mapAreaHeight
                            radius: AppTheme.radiusMd
                            color: AppTheme.surface
                            clip: true

                            // Square upper corners: the card's heading sits on them.
                            Rectangle {
                                width: parent.width
                                height: AppTheme.radiusMd
                                color: parent.color
                            }
                            // What this build's map facility shows: no map view.
                            Row {
                                objectName: "branchMapStandIn"
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                anchors.margins: AppTheme.spaceLg
                                spacing: AppTheme.spaceXs

                                Icon {
                                    name: "map"
                                    size: AppTheme.iconSm
                                    color: AppTheme.mutedText
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                AppText {
                                    text: qsTr("The map is not available on this kiosk")
                                    textStyle: "caption"
                                    color: AppTheme.mutedText
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            BusyIndicator {
                                objectName: "branchMapSpinner"
                                anchors.centerIn: parent
                                visible: details.mapLoading
                                running: visible
                            }
                            PrimaryButton {
                                objectName: "branchNavigate"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: AppTheme.spaceMd
                                iconName: "navigation"
                                text: qsTr("Navigate")
                                onClicked: details.openMaps()
                            }
                        }
                    }
                }
            }
        }

        // The header: pinned to the top, shrinking from its full height as the page scrolls.
        Rectangle {
            objectName: "branchHeader"
            width: parent.width
            height: Math.max(AppTheme.branchHeaderCollapsedHeight,
                             AppTheme.branchHeaderExpandedHeight - page.contentY)
            color: AppTheme.accentFill
            clip: true

            Icon {
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceXl
                anchors.verticalCenter: parent.verticalCenter
                name: "store"
                size: AppTheme.branchHeaderExpandedHeight
                color: AppTheme.onAccentFill
                opacity: 0.15
            }
            IconButton {
                id: backButton
                objectName: "branchBack"
                anchors.left: parent.left
                anchors.leftMargin: AppTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                iconColor: AppTheme.onAccentFill
                onClicked: details.back()
            }
            AppText {
                objectName: "branchTitle"
                anchors.left: backButton.right
                anchors.leftMargin: AppTheme.spaceSm
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceXl
                anchors.verticalCenter: parent.verticalCenter
                text: details.branchName
                textStyle: "title"
                elide: Text.ElideRight
                color: AppTheme.onAccentFill
            }
        }
    }
}

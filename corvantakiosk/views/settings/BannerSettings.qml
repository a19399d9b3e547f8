pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import Corvanta

// The banner settings page of the staff settings: the banner type, how long each slideshow
// image stays, and the media files, each choice written as it is made. "Apply Changes" only
// confirms.
Rectangle {
    id: root
    objectName: "BannerSettings"
    color: AppTheme.background

    BannerSettingsPage {
        id: page
        onFileDialogRequested: (nameFilters, multiple) => {
            fileDialog.nameFilters = nameFilters
            fileDialog.fileMode = multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
            fileDialog.open()
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "bannerFileDialog"
        currentFolder: page.pickerFolder
        title: fileMode === FileDialog.OpenFiles ? qsTr("Add Image") : qsTr("Select Video")
        onAccepted: page.fileDialogAccepted(selectedFiles)
        onRejected: page.fileDialogRejected()
    }

    Flickable {
        id: scroller
        objectName: "bannerScroller"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: applyBar.top
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
        clip: true

        Column {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceLg

            // Side by side where the page is wide, so that the media show without scrolling.
            Grid {
                id: choices
                width: parent.width
                columns: AppTheme.isLandscape && page.showsDuration ? 2 : 1
                spacing: AppTheme.spaceLg
                readonly property real cellWidth: (width - (columns - 1) * spacing) / columns

                Card {
                    objectName: "bannerTypeCard"
                    width: choices.cellWidth
                    implicitHeight: typeColumn.implicitHeight + 2 * padding

                    Column {
                        id: typeColumn
                        width: parent.width
                        spacing: AppTheme.spaceMd

                        AppText {
                            text: qsTr("Banner Type")
                            textStyle: "title"
                        }
                        AppText {
                            width: parent.width
                            text: qsTr("Choose how you want to display your banner")
                            color: AppTheme.mutedText
                            wrapMode: Text.WordWrap
                        }
                        CustomRadioOption {
                            objectName: "typeSlideshow"
                            width: parent.width
                            title: qsTr("Image Slideshow")
                            subtitle: qsTr("Display multiple images in a slideshow")
                            iconName: "image"
                            value: "slideshow"
                            groupValue: page.settings ? page.settings.bannerType : ""
                            onChanged: value => page.settings.setBannerType(value)
                        }
                        CustomRadioOption {
                            objectName: "typeVideo"
                            width: parent.width
                            title: qsTr("Video")
                            subtitle: qsTr("Play a single video in loop")
                            iconName: "videocam"
                            value: "video"
                            groupValue: page.settings ? page.settings.bannerType : ""
                            onChanged: value => page.settings.setBannerType(value)
                        }
                    }
                }

                Card {
                    objectName: "slideDurationCard"
                    visible: page.showsDuration
                    width: choices.cellWidth
                    implicitHeight: durationColumn.implicitHeight + 2 * padding

                    Column {
                        id: durationColumn
                        width: parent.width
                        spacing: AppTheme.spaceMd

                        AppText {
                            text: qsTr("Slideshow Duration")
                            textStyle: "title"
                        }
                        AppText {
                            width: parent.width
                            text: qsTr("Set how long each image appears")
                            color: AppTheme.mutedText
                            wrapMode: Text.WordWrap
                        }
                        Repeater {
                            model: [
                                { seconds: 3, title: qsTr("3 Seconds"), subtitle: qsTr("Quick transitions") },
                                { seconds: 5, title: qsTr("5 Seconds"), subtitle: qsTr("Standard duration") },
                                { seconds: 7, title: qsTr("7 Seconds"), subtitle: qsTr("Slower transitions") }
                            ]
                            delegate: CustomRadioOption {
                                required property var modelData
                                objectName: "duration" + modelData.seconds
                                width: durationColumn.width
                                title: modelData.title
                                subtitle: modelData.subtitle
                                value: modelData.seconds
                                groupValue: page.settings ? page.settings.slideDuration : 0
                                onChanged: value => page.settings.setSlideDuration(value)
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "bannerContentCard"
                width: parent.width
                implicitHeight: contentColumn.implicitHeight + 2 * padding

                Column {
                    id: contentColumn
                    width: parent.width
                    spacing: AppTheme.spaceMd

                    Row {
                        spacing: AppTheme.spaceSm
                        Icon {
                            name: "image"
                            color: AppTheme.accentText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppText {
                            text: qsTr("Banner Content")
                            textStyle: "title"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Repeater {
                        model: page.media
                        delegate: ListRow {
                            id: mediaRow
                            required property int index
                            required property string fileName
                            required property bool isVideo

                            objectName: "mediaRow_" + index
                            width: contentColumn.width
                            iconName: isVideo ? "videocam" : "image"
                            title: fileName
                            titleStyle: "body"

                            IconButton {
                                objectName: "deleteMedia_" + mediaRow.index
                                iconName: "delete"
                                iconColor: AppTheme.dangerText
                                Accessible.name: qsTr("Delete")
                                onClicked: page.confirmDelete(mediaRow.index)
                            }
                        }
                    }
                    SecondaryButton {
                        objectName: "addMediaButton"
                        width: parent.width
                        iconName: "add"
                        text: page.addButtonText
                        onClicked: page.addMedia()
                    }
                }
            }
        }
    }

    Rectangle {
        id: applyBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: applyButton.height + 2 * AppTheme.spaceMd
        color: AppTheme.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: AppTheme.hairline
            color: AppTheme.divider
        }
        PrimaryButton {
            id: applyButton
            objectName: "applyChangesButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: AppTheme.spaceXl
            iconName: "check_circle"
            text: qsTr("Apply Changes")
            onClicked: page.applyChanges()
        }
    }
}

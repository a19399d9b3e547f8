import QtQuick
import Corvanta

// The diner chooses how the order is served: dine-in (at a seat where the outlet serves at
// seats) or take-away. The choice lives in the service selection; the screen only shows it.
Rectangle {
    id: root
    objectName: "ServiceSelectionScreen"
    color: AppTheme.serviceBackground

    readonly property bool wide: width > 600
    readonly property bool seatService: StoreInfo.seatServiceEnabled
    readonly property string chosen: ServiceSelectionController ? ServiceSelectionController.selectedService : ""

    ServiceSelectionFlow {
        id: flow
    }


    // One service: its picture, title and subtitle on a white card, marked when chosen.
    component ServiceCard: EntranceItem {
        id: cardSlot
        property string value: ""
        property int position: 0
        property string picture: ""
        property string title: ""
        property string subtitle: ""
        property bool marked: false
        property bool wide: true
        // The height the cards side by side centre their contents in, so that their icons and
        // titles line up when one subtitle takes more lines than the other.
        property real alignedHeight: 0
        readonly property real contentHeight: cardColumn.implicitHeight
        signal tapped()
        height: wide ? 320 : 280
        rise: 30
        duration: 350 + 50 * position

        Rectangle {
            objectName: "serviceCard_" + cardSlot.value
            anchors.fill: parent
            radius: AppTheme.radiusLg
            color: AppTheme.card
            border.width: cardSlot.marked ? 3 : 0
            border.color: AppTheme.primary

            Column {
                id: cardColumn
                anchors.horizontalCenter: parent.horizontalCenter
                y: (parent.height - Math.max(cardSlot.alignedHeight, implicitHeight)) / 2
                width: parent.width - 2 * AppTheme.spaceMd
                spacing: AppTheme.spaceMd

                EntranceItem {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: cardSlot.wide ? 100 : 80
                    height: width
                    rise: 20
                    duration: 400

                    Image {
                        anchors.fill: parent
                        source: MenuVisuals.asset(cardSlot.picture)
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                }
                EntranceItem {
                    width: parent.width
                    height: texts.implicitHeight
                    rise: 20
                    duration: 450

                    Column {
                        id: texts
                        width: parent.width
                        spacing: AppTheme.spaceXs

                        AppText {
                            objectName: "serviceCardTitle"
                            width: parent.width
                            text: cardSlot.title
                            textStyle: "title"
                            color: AppTheme.onSurface
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        AppText {
                            width: parent.width
                            text: cardSlot.subtitle
                            textStyle: "label"
                            color: AppTheme.mutedText
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }
            Rectangle {
                objectName: "serviceCardCheck"
                visible: cardSlot.marked
                width: AppTheme.iconMd + AppTheme.spaceSm
                height: width
                radius: width / 2
                color: AppTheme.primary
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: AppTheme.spaceSm

                Icon {
                    anchors.centerIn: parent
                    name: "check"
                    size: AppTheme.iconSm
                    color: AppTheme.onPrimary
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: cardSlot.tapped()
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: root.width / 10
        anchors.rightMargin: root.width / 10
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 2 * AppTheme.spaceXl)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: scroller.width
            y: Math.max(AppTheme.spaceXl, (scroller.height - implicitHeight) / 2)
            spacing: AppTheme.spaceXl

            EntranceItem {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.wide ? 180 : 140
                height: root.wide ? 90 : 70
                rise: 20
                duration: 250
                linear: true

                Image {
                    objectName: "serviceLogo"
                    anchors.fill: parent
                    source: MenuVisuals.asset("images/burger-logo.png")
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
            }
            EntranceItem {
                width: parent.width
                height: greeting.implicitHeight
                rise: 20
                duration: 300
                linear: true

                Column {
                    id: greeting
                    width: parent.width
                    spacing: AppTheme.spaceSm

                    AppText {
                        objectName: "serviceWelcome"
                        width: parent.width
                        text: qsTr("Welcome!")
                        textStyle: "display"
                        horizontalAlignment: Text.AlignHCenter
                        color: AppTheme.onSurface
                    }
                    AppText {
                        width: parent.width
                        text: qsTr("How would you like to enjoy your meal?")
                        textStyle: "bodyLarge"
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        color: AppTheme.mutedText
                    }
                }
            }
            Row {
                id: cardRow
                width: parent.width
                spacing: root.wide ? 20 : 16

                ServiceCard {
                    id: dineIn
                    value: "DINEIN"
                    position: 0
                    picture: "images/dining.png"
                    title: flow.serviceName(value, root.seatService)
                    subtitle: root.seatService ? qsTr("Stay in your seat - we bring it to you.")
                                               : qsTr("Pull up a chair and feast like royalty.")
                    marked: root.chosen === value
                    wide: root.wide
                    width: (cardRow.width - cardRow.spacing) / 2
                    alignedHeight: Math.max(dineIn.contentHeight, takeAway.contentHeight)
                    onTapped: flow.chooseService(value)
                }
                ServiceCard {
                    id: takeAway
                    value: "TAKEAWAY"
                    position: 1
                    picture: "images/take-away.png"
                    title: flow.serviceName(value, root.seatService)
                    subtitle: root.seatService ? qsTr("Collect your order at the counter.")
                                               : qsTr("Grab it, bag it, and enjoy it anywhere!")
                    marked: root.chosen === value
                    wide: root.wide
                    width: (cardRow.width - cardRow.spacing) / 2
                    alignedHeight: Math.max(dineIn.contentHeight, takeAway.contentHeight)
                    onTapped: flow.chooseService(value)
                }
            }
        }
    }
}

import QtQuick

// Fades its content in while it rises into place, once, when it is made.
Item {
    id: entrance

    property real rise: 20
    property int duration: 300
    // An even pace instead of the ease-out curve.
    property bool linear: false
    default property alias content: holder.data

    Item {
        id: holder
        width: entrance.width
        height: entrance.height
        opacity: 0
        y: entrance.rise

        ParallelAnimation {
            running: true
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: entrance.duration; easing.type: entrance.linear ? Easing.Linear : Easing.OutCubic }
            NumberAnimation { target: holder; property: "y"; to: 0; duration: entrance.duration; easing.type: entrance.linear ? Easing.Linear : Easing.OutCubic }
        }
    }
}

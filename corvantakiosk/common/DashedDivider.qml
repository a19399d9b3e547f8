pragma ComponentBehavior: Bound

import QtQuick

// A dashed line as wide as its parent allows: 5-unit dashes every 8 units, as thick as the
// divider is high. The last dash is drawn whole even where it passes the right edge.
Item {
    id: divider
    property color color: "#BDBDBD"
    readonly property int dashLength: 5
    readonly property int gap: 3
    readonly property int dashCount: width > 0 ? Math.ceil(width / (dashLength + gap)) : 0
    width: parent ? parent.width : 0
    height: 1

    Repeater {
        model: divider.dashCount
        Rectangle {
            required property int index
            x: index * (divider.dashLength + divider.gap)
            y: 0
            width: divider.dashLength
            height: divider.height
            color: divider.color
        }
    }
}

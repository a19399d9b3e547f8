import QtQuick
import Kiosk.Platform

// A root whose page host has no first screen of its own.
Item {
    width: 400
    height: 300

    PageHost {
        anchors.fill: parent
    }
}

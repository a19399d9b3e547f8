import QtQuick
import Kiosk.Platform

// The shape an application root takes: the page stack with the dialog and notice layers.
Item {
    width: 800
    height: 600

    PageHost {
        anchors.fill: parent
        initialRoute: "/home"
    }
    DialogHost {}
    NoticeHost {}
}

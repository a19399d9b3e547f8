import QtQuick
import Kiosk.Platform

// A page that moves on while it is still being built, as a start-up page with nothing to wait
// for does.
Rectangle {
    objectName: "forwardingPage"
    color: "grey"
    Component.onCompleted: Platform.navigator.offAllNamed("/home")
}

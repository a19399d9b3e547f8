import QtQuick
import Kiosk.Platform

Rectangle {
    objectName: "menuPage"
    color: "orange"
    property var routeArguments: Platform.navigator.arguments()
}

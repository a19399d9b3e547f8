import QtQuick
import Kiosk.Platform

Rectangle {
    objectName: "askDialog"
    property string question: ""
    implicitWidth: 300
    implicitHeight: 200
    Text {
        objectName: "askQuestion"
        text: parent.question
    }
    function answer(value) {
        Platform.notices.closeTop(value)
    }
}

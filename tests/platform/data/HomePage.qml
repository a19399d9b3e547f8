import QtQuick

Rectangle {
    objectName: "homePage"
    color: "white"
}

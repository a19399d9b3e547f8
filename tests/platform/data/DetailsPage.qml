import QtQuick

Rectangle {
    objectName: "detailsPage"
    color: "grey"
}

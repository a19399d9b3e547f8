import QtQuick
import Corvanta

// One icon of the kiosk's icon set, by name (the Material Icons names, e.g. "arrow_back").
// An unknown name shows the "help_outline" sign and writes a diagnostic line; without the
// icon face a framed placeholder stands in its place.
Item {
    id: icon

    property string name: ""
    property int size: AppTheme.iconMd
    property color color: AppTheme.onBackground

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: name

    Text {
        objectName: "iconGlyph"
        anchors.centerIn: parent
        visible: IconSet.available
        text: IconSet.glyph(icon.name)
        font.family: IconSet.family
        font.pixelSize: icon.size
        color: icon.color
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: icon.size / 6
        visible: !IconSet.available
        color: "transparent"
        radius: icon.size / 8
        border.width: Math.max(2, icon.size / 12)
        border.color: icon.color
    }
}

import QtQuick
import Corvanta

// Text in one of the theme's text styles, by name: "caption", "label", "body", "bodyStrong",
// "bodyLarge", "title", "headline" or "display". An unknown name falls back to "body" with a
// diagnostic line.
Text {
    property string textStyle: "body"
    readonly property var _style: AppTheme.textStyle(textStyle)

    color: AppTheme.onBackground
    font.family: _style.family
    font.pixelSize: _style.pixelSize
    font.weight: _style.weight
}

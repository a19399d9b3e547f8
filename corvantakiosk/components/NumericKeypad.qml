pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Corvanta

// The numeric keypad of PIN and number entry: "1" to "9" in three rows, then an empty place,
// "0" and backspace (key text "⌫", drawn as the backspace icon). The keys are named "key_0" to
// "key_9" and "key_backspace"; a disabled keypad takes no key.
Grid {
    id: keypad
    objectName: "numericKeypad"

    property int keyWidth: AppTheme.keypadKeyWidth
    property int keyHeight: AppTheme.keypadKeyHeight
    readonly property string backspaceKey: "\u232B"

    signal digitPressed(string digit)
    signal backspacePressed()

    columns: 3
    rowSpacing: AppTheme.spaceSm
    columnSpacing: AppTheme.spaceSm

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", keypad.backspaceKey]

        Item {
            id: place
            required property string modelData
            readonly property bool backspace: modelData === keypad.backspaceKey
            width: keypad.keyWidth
            height: keypad.keyHeight

            AbstractButton {
                id: key
                objectName: "key_" + (place.backspace ? "backspace" : place.modelData)
                anchors.fill: parent
                visible: place.modelData.length > 0
                text: place.backspace ? "" : place.modelData
                Accessible.name: place.backspace ? qsTr("Delete") : place.modelData
                onClicked: {
                    if (place.backspace)
                        keypad.backspacePressed()
                    else
                        keypad.digitPressed(place.modelData)
                }

                contentItem: Item {
                    AppText {
                        visible: !place.backspace
                        anchors.centerIn: parent
                        text: key.text
                        textStyle: "title"
                        font.family: AppTheme.bodyFont
                        color: key.enabled ? AppTheme.onSurface : AppTheme.mutedText
                    }
                    Icon {
                        visible: place.backspace
                        anchors.centerIn: parent
                        name: "backspace"
                        size: AppTheme.iconMd
                        color: key.enabled ? AppTheme.onSurface : AppTheme.mutedText
                    }
                }
                background: Rectangle {
                    radius: AppTheme.radiusMd
                    color: key.down ? AppTheme.primaryContainer : AppTheme.surface
                    border.width: 1
                    border.color: AppTheme.divider
                }
            }
        }
    }
}

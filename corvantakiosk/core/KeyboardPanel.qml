import QtQuick
import QtQuick.VirtualKeyboard
import QtQuick.Window

// Qt Virtual Keyboard, docked at the bottom of what it is placed in and sliding up from below
// while text is typed. The application root places it over everything else where the platform
// has no touch keyboard of its own. Fields choose the layout with their input hints: letters
// by default, the telephone pad for `Qt.ImhDialableCharactersOnly`, digits for
// `Qt.ImhDigitsOnly`.
InputPanel {
    id: panel
    objectName: "touchKeyboard"

    // What it docks in: the window's content, whatever item holds the panel.
    readonly property Item area: Window.window ? Window.window.contentItem : null

    // On a wide screen the keys keep a touch size without the keyboard filling the height.
    width: area ? Math.min(area.width, area.height * 1.25) : 0
    x: area ? Math.round((area.width - width) / 2) : 0
    y: area ? area.height : 0
    // Shown while typing and while it slides in or away; not tied to y, whose binding can be
    // stale for a moment while the panel is being created.
    visible: area !== null && (panel.active || slide.running)

    states: State {
        name: "shown"
        when: panel.active
        PropertyChanges {
            panel.y: panel.area.height - panel.height
        }
    }
    transitions: Transition {
        id: slide
        from: ""
        to: "shown"
        reversible: true
        NumberAnimation {
            property: "y"
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
}

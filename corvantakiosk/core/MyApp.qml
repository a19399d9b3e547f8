import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiosk.Platform
import Corvanta

// The root of the user interface: the theme in force, the page stack of the named routes,
// dialogs and notices. It fills the engine's view.
Rectangle {
    id: root
    objectName: "myApp"
    anchors.fill: parent

    property string title: ""
    // Moves on whenever the printer provider announces a change; what reads it rebuilds.
    property int printerRevision: 0
    readonly property alias pageHost: pageHost

    color: AppTheme.background
    Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.secondary
    Material.foreground: AppTheme.onBackground
    Material.background: AppTheme.background

    // Shows the navigator's stack, which the C++ root opens on the start-up screen.
    PageHost {
        id: pageHost
        anchors.fill: parent
        transform: [keyboardLift]
    }

    DialogHost {
        anchors.fill: parent
        // Dialogs move up above the touch keyboard while it is shown.
        keyboardHeight: Platform.keyboardVisible && keyboard.item ? (keyboard.item as Item).height : 0
    }

    NoticeHost {
        anchors.fill: parent
    }

    // Text entry by touch where the platform has no touch keyboard of its own: the keyboard
    // docks at the bottom of the window, above the dialogs, and the pages move up while it
    // would cover the field being typed in. It is made once the start-up screen has handed
    // over: while that screen shows, this thread brings the menu in, and nothing there takes
    // text.
    Loader {
        id: keyboard
        objectName: "touchKeyboardLoader"
        active: Platform.virtualKeyboard && root._pastStartUp
        asynchronous: true
        source: Qt.resolvedUrl("KeyboardPanel.qml")
        // At the window's origin and above its overlay, which holds the dialogs; the loader
        // takes the keyboard's size.
        parent: root.Window.window ? root.Window.window.contentItem : root
        z: 2000000
    }

    Translate {
        id: keyboardLift
        objectName: "keyboardLift"
        Behavior on y {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }
    }

    property bool _pastStartUp: false

    function _notePastStartUp() {
        const route = Platform.navigator.currentRoute
        if (route !== "" && route !== "/splash")
            root._pastStartUp = true
    }

    Component.onCompleted: _notePastStartUp()

    Connections {
        target: Platform.navigator
        enabled: !root._pastStartUp
        function onCurrentRouteChanged() { root._notePastStartUp() }
    }

    function _onPage(item) {
        for (let it = item; it; it = it.parent) {
            if (it === pageHost)
                return true
        }
        return false
    }

    // The pages move by this lift; a field in a dialog is kept in sight by the dialog host.
    function _liftForKeyboard() {
        const panel = keyboard.item as Item
        const field = root.Window.activeFocusItem
        const area = root.Window.window ? root.Window.window.contentItem : null
        if (!panel || !Platform.keyboardVisible || !field || !area || !root._onPage(field)) {
            keyboardLift.y = 0
            return
        }
        // Where the field's bottom edge would be without the lift now in force.
        const bottom = field.mapToItem(null, 0, field.height).y - keyboardLift.y
        const top = area.height - panel.height
        keyboardLift.y = -Math.max(0, Math.min(panel.height, bottom + AppTheme.spaceMd - top))
    }

    Connections {
        target: Platform
        enabled: keyboard.item !== null
        function onKeyboardVisibleChanged() { root._liftForKeyboard() }
    }
    Connections {
        target: keyboard.item
        function onHeightChanged() { root._liftForKeyboard() }
    }
    Connections {
        target: root.Window.window
        enabled: keyboard.item !== null
        function onActiveFocusItemChanged() { root._liftForKeyboard() }
        function onHeightChanged() { root._liftForKeyboard() }
    }
}

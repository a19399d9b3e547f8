import QtQuick
import QtQuick.Controls
import Kiosk.Platform

// Renders the navigator's page stack. Each page is built from its route's QML file when the
// navigator asks for it; the route's transition plays on the way in and, reversed, on the
// way out. Pages read their arguments with Platform.navigator.arguments() while they are built.
Item {
    id: root
    objectName: "pageHost"

    // Opened with offAllNamed when the host is made; without it the host shows the stack the
    // navigator already holds.
    property string initialRoute: ""
    readonly property Item currentPage: stack.currentItem
    readonly property int depth: stack.depth
    readonly property bool busy: stack.busy

    // Route info of each page on the stack, bottom first (mirrors StackView's items).
    property var _routes: []
    property int _duration: 300

    // A page may navigate while it is being built (a start-up page that finds nothing to wait
    // for): StackView refuses a change in the middle of another, so such requests wait here
    // and run, in order, as soon as the change that built the page has returned.
    property bool _applying: false
    property var _pending: []

    function _apply(change) {
        if (_applying) {
            _pending.push(change)
            return
        }
        _applying = true
        try {
            change()
        } finally {
            _applying = false
        }
        if (_pending.length > 0)
            _apply(_pending.shift())
    }

    readonly property int _fade: 0
    readonly property int _slideFromRight: 1
    readonly property int _none: 2

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
    }

    Transition {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root._duration; easing.type: Easing.OutCubic }
    }
    Transition {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: root._duration; easing.type: Easing.InCubic }
    }
    Transition {
        id: slideIn
        NumberAnimation { property: "x"; from: stack.width; to: 0; duration: root._duration; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideOut
        NumberAnimation { property: "x"; from: 0; to: stack.width; duration: root._duration; easing.type: Easing.InCubic }
    }
    // The page underneath stays as it is while the other one moves.
    Transition {
        id: stay
        PauseAnimation { duration: root._duration }
    }

    function _enterFor(kind) { return kind === _slideFromRight ? slideIn : fadeIn }
    function _exitFor(kind) { return kind === _slideFromRight ? slideOut : fadeOut }
    function _operation(kind) { return kind === _none ? StackView.Immediate : StackView.Transition }

    function _prepare(kind, durationMs) {
        root._duration = durationMs
        stack.pushEnter = _enterFor(kind)
        stack.pushExit = stay
        stack.replaceEnter = _enterFor(kind)
        stack.replaceExit = stay
    }

    function _built(key, item) {
        if (item)
            Platform.navigator.watchPage(key, item)
    }

    // Pages built ahead (Navigator.prepare), by key: hidden children of the host, sized as the
    // stack, until their push hands them to the stack.
    property var _ready: ({})

    function _buildAhead(key, page) {
        const component = Qt.createComponent(page)
        if (component.status !== Component.Ready) {
            console.warn("PageHost: cannot build " + page + " ahead: " + component.errorString())
            return
        }
        const item = component.createObject(root, { visible: false })
        if (!item)
            return
        item.width = Qt.binding(() => stack.width)
        item.height = Qt.binding(() => stack.height)
        root._ready[key] = item
        Platform.navigator.preparedBuilt(key, item)
    }

    function _dropReady(key) {
        const item = root._ready[key]
        delete root._ready[key]
        if (item)
            item.destroy()
    }

    // The stack does not destroy a page it did not make: once it has let the page go (after
    // its exit transition) the page is back here, and goes.
    function _adopt(item) {
        item.parentChanged.connect(() => {
            if (item.parent === root || item.parent === null)
                item.destroy()
        })
    }

    function _push(key, name, page, transition, durationMs) {
        _prepare(transition, durationMs)
        const ready = root._ready[key]
        delete root._ready[key]
        if (ready)
            _adopt(ready)
        const item = stack.push(ready ? ready : page, {}, _operation(transition))
        _routes.push({ key: key, name: name, transition: transition, durationMs: durationMs })
        _built(key, item)
    }

    Connections {
        target: Platform.navigator

        function onPrepareRequested(key, name, page) {
            root._buildAhead(key, page)
        }
        function onPreparedDropped(key) {
            root._dropReady(key)
        }
        function onPushRequested(key, name, page, transition, durationMs, args) {
            root._apply(() => root._push(key, name, page, transition, durationMs))
        }
        function onReplaceRequested(key, name, page, transition, durationMs, args) {
            root._apply(() => {
                root._prepare(transition, durationMs)
                const item = stack.replace(stack.currentItem, page, {}, root._operation(transition))
                root._routes[root._routes.length - 1] = { key: key, name: name, transition: transition, durationMs: durationMs }
                root._built(key, item)
            })
        }
        function onReplaceAllRequested(key, name, page, transition, durationMs, args) {
            root._apply(() => {
                root._prepare(transition, durationMs)
                const item = stack.depth > 0 ? stack.replace(null, page, {}, root._operation(transition))
                                             : stack.push(page, {}, root._operation(transition))
                root._routes = [{ key: key, name: name, transition: transition, durationMs: durationMs }]
                root._built(key, item)
            })
        }
        function onPopRequested() {
            root._apply(() => {
                const leaving = root._routes.pop()
                const kind = leaving ? leaving.transition : root._fade
                root._duration = leaving ? leaving.durationMs : 300
                stack.popExit = root._exitFor(kind)
                stack.popEnter = stay
                stack.pop(root._operation(kind))
            })
        }
    }

    Component.onCompleted: {
        Platform.navigator.attachView()
        if (root.initialRoute.length > 0) {
            // A new root starts at its first screen, whatever an earlier root left behind.
            Platform.navigator.offAllNamed(root.initialRoute)
            return
        }
        // No first screen of its own: show the navigator's stack as it stands.
        const pages = Platform.navigator.pages()
        root._apply(() => {
            for (let i = 0; i < pages.length; ++i) {
                const p = pages[i]
                root._push(p.key, p.name, p.page, root._none, 0)
            }
        })
    }
    Component.onDestruction: Platform.navigator.detachView()
}

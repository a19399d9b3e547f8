import QtQuick
import QtQuick.Controls
import Kiosk.Platform

// Opens the dialogs and bottom sheets that the notice service asks for. Each one is a popup
// over a barrier of the requested colour; its content is the requested QML file, built with
// the given properties. The content closes itself with Platform.notices.closeTop(result)
// (or closeDialog(id, result)); a tap on a dismissible barrier closes it with no result.
Item {
    id: root
    objectName: "dialogHost"
    anchors.fill: parent

    // Open popups by id.
    property var _open: ({})
    // The height of the touch keyboard while it is shown at the bottom of the window (0 when
    // it is not): dialogs and sheets then stand above it, so the field being typed in stays in
    // sight.
    property real keyboardHeight: 0

    Component {
        id: frame

        Popup {
            id: popup
            property int dialogId: 0
            property bool bottomSheet: false
            property bool dismissible: true
            property color barrierColor: "#8a000000"
            property bool closedByService: false

            objectName: bottomSheet ? "bottomSheet" : "dialog"
            parent: Overlay.overlay
            modal: true
            dim: true
            padding: 0
            closePolicy: dismissible ? (Popup.CloseOnPressOutside | Popup.CloseOnEscape) : Popup.NoAutoClose
            width: bottomSheet ? parent.width : Math.min(implicitWidth, parent.width)
            // A content item with `alignRight: true` stands at the right edge (a side panel).
            x: bottomSheet ? 0
                : (loader.item && loader.item.alignRight === true) ? parent.width - width
                : Math.round((parent.width - width) / 2)
            y: bottomSheet ? parent.height - height : Math.round((parent.height - height) / 2)
            // Kept clear of the touch keyboard: the popup moves up (and, too tall, shrinks) so
            // that it ends above the keyboard.
            topMargin: root.keyboardHeight > 0 ? 0 : -1
            bottomMargin: root.keyboardHeight > 0 ? root.keyboardHeight : -1

            // A bottom sheet draws its own ground (rounded at the top, with room above it for
            // a close button over the barrier), as does content with `ownGround: true`; the
            // popup's own stays away.
            Binding {
                target: popup.background
                property: "visible"
                value: !popup.bottomSheet && !(loader.item && loader.item.ownGround === true)
            }

            Overlay.modal: Rectangle {
                objectName: "dialogBarrier"
                color: popup.barrierColor
            }

            enter: Transition {
                NumberAnimation { property: popup.bottomSheet ? "y" : "opacity"; from: popup.bottomSheet ? popup.parent.height : 0; to: popup.bottomSheet ? popup.parent.height - popup.height : 1; duration: 200 }
            }

            contentItem: Loader {
                id: loader
                objectName: "dialogContent"
            }

            onClosed: {
                if (!closedByService)
                    Platform.notices.closeDialog(dialogId)
                destroy()
            }

            function load(url, properties) {
                loader.setSource(url, properties)
            }
        }
    }

    Connections {
        target: Platform.notices

        function onDialogRequested(id, component, properties, barrierDismissible, barrierColor, bottomSheet) {
            const popup = frame.createObject(root, {
                dialogId: id,
                bottomSheet: bottomSheet,
                dismissible: barrierDismissible,
                barrierColor: barrierColor
            })
            popup.load(component, properties)
            root._open[id] = popup
            popup.open()
        }
        function onDialogClosed(id, result) {
            const popup = root._open[id]
            delete root._open[id]
            if (popup) {
                popup.closedByService = true
                popup.close()
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The banner slideshow: each image moves with one of four slow zoom-and-pan motions (never
// the same one twice in a row) and gives way to the next with a cross-fade; position marks
// along the bottom show which image is on. The image list and the slide duration are read
// live; the length of a motion is fixed when the slideshow starts.
Item {
    id: show
    objectName: "slideshow"

    property var images: []
    property int slideDuration: 5

    SlideshowModel {
        id: slides
        objectName: "slides"
        paths: show.images
    }

    property int currentIndex: 0
    property int nextIndex: 0
    property bool isTransitioning: false
    property int lastConfigIndex: -1
    // Progress of the current image's motion and of the cross-fade, both eased.
    property real kenBurns: 0
    property real crossfade: 0

    signal motionApplied(int index)

    // Begin and end scale, begin and end anchor (-1 left edge, 0 centre, 1 right edge).
    readonly property var motions: [
        { beginScale: 1.0, endScale: 1.12, beginAnchor: 0, endAnchor: 0 },
        { beginScale: 1.12, endScale: 1.0, beginAnchor: 0, endAnchor: 0 },
        { beginScale: 1.08, endScale: 1.08, beginAnchor: -1, endAnchor: 1 },
        { beginScale: 1.08, endScale: 1.08, beginAnchor: 1, endAnchor: -1 }
    ]
    readonly property var motion: lastConfigIndex >= 0 ? motions[lastConfigIndex] : motions[0]
    readonly property real currentScale: motion.beginScale + (motion.endScale - motion.beginScale) * kenBurns
    readonly property real currentAnchor: motion.beginAnchor + (motion.endAnchor - motion.beginAnchor) * kenBurns

    property bool _alive: true
    property int _motionLength: 0

    function imageAt(index) {
        // A list shortened under the running slideshow wraps round to its start.
        return slides.count > 0 ? slides.sourceAt(index % slides.count) : ""
    }

    function applyRandomTransform() {
        const choices = []
        for (let i = 0; i < motions.length; ++i) {
            if (i !== lastConfigIndex)
                choices.push(i)
        }
        lastConfigIndex = choices[Math.floor(Math.random() * choices.length)]
        motionApplied(lastConfigIndex)
    }

    function scheduleNext() {
        slideTimer.stop()
        slideTimer.interval = Math.max(0, slideDuration) * HomeScreenSupport.secondMs
        slideTimer.start()
    }

    function startTransition() {
        if (!_alive || isTransitioning || slides.count < 2)
            return
        isTransitioning = true
        nextIndex = (currentIndex + 1) % slides.count
        crossfadeAnimation.restart()
    }

    function finishTransition() {
        if (!_alive)
            return
        currentIndex = nextIndex
        isTransitioning = false
        crossfade = 0
        applyRandomTransform()
        kenBurnsAnimation.restart()
        scheduleNext()
    }

    Component.onCompleted: {
        _motionLength = slideDuration * HomeScreenSupport.secondMs + HomeScreenSupport.crossfadeMs
        applyRandomTransform()
        kenBurnsAnimation.restart()
        scheduleNext()
    }
    Component.onDestruction: {
        _alive = false
        slideTimer.stop()
    }

    NumberAnimation {
        id: kenBurnsAnimation
        target: show
        property: "kenBurns"
        from: 0
        to: 1
        duration: show._motionLength
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    NumberAnimation {
        id: crossfadeAnimation
        target: show
        property: "crossfade"
        from: 0
        to: 1
        duration: HomeScreenSupport.crossfadeMs
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        onFinished: show.finishTransition()
    }

    Timer {
        id: slideTimer
        objectName: "slideTimer"
        repeat: false
        onTriggered: show.startTransition()
    }

    // The current image, moving.
    Item {
        id: currentSlide
        objectName: "currentSlide"
        anchors.fill: parent
        property url source: show.imageAt(show.currentIndex)

        Image {
            id: currentImage
            objectName: "currentImage"
            anchors.fill: parent
            // Decoded once at the size shown and kept by the slide picture provider.
            sourceSize.width: show.width
            sourceSize.height: show.height
            cache: false
            source: currentSlide.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status !== Image.Error
            transform: Scale {
                origin.x: (show.currentAnchor + 1) / 2 * currentImage.width
                origin.y: currentImage.height / 2
                xScale: show.currentScale
                yScale: show.currentScale
            }
        }
        UnsupportedImageIcon {
            anchors.centerIn: parent
            visible: currentImage.status === Image.Error
        }
    }

    // The incoming image, still, fading in.
    Item {
        id: nextSlide
        objectName: "nextSlide"
        anchors.fill: parent
        visible: show.isTransitioning
        opacity: show.crossfade
        property url source: show.isTransitioning ? show.imageAt(show.nextIndex) : ""

        Image {
            id: nextImage
            objectName: "nextImage"
            anchors.fill: parent
            // Decoded once at the size shown and kept by the slide picture provider.
            sourceSize.width: show.width
            sourceSize.height: show.height
            cache: false
            source: nextSlide.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status !== Image.Error
        }
        UnsupportedImageIcon {
            anchors.centerIn: parent
            visible: nextImage.status === Image.Error
        }
    }

    // Position marks over a shade rising from the bottom edge.
    Rectangle {
        objectName: "positionMarks"
        visible: slides.count > 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 60 + 8 + 24
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: AppTheme.slideShade }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24

            Repeater {
                model: slides

                Item {
                    required property int index
                    readonly property bool current: index === show.currentIndex
                    width: mark.width + 10
                    height: 8

                    Rectangle {
                        id: mark
                        objectName: "positionMark"
                        x: 5
                        height: AppTheme.slideMarkHeight
                        radius: height / 2
                        width: parent.current ? AppTheme.slideMarkCurrentWidth : AppTheme.slideMarkHeight
                        color: parent.current ? AppTheme.slideMarkCurrent : AppTheme.slideMarkOther
                        property bool current: parent.current

                        Behavior on width {
                            NumberAnimation {
                                duration: HomeScreenSupport.markAnimationMs
                                easing.type: Easing.InOutCubic
                            }
                        }
                        Behavior on color {
                            ColorAnimation {
                                duration: HomeScreenSupport.markAnimationMs
                                easing.type: Easing.InOutCubic
                            }
                        }
                    }
                }
            }
        }
    }
}

// The first-run window, 640 × 540: the current step's view over the footer. Every step change
// replaces the step view by a fresh one that slides in from the trailing edge while the old one
// slides out towards the leading edge, both fading, whichever way the user goes.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Controls

ChromeWindow {
    id: window

    required property QtObject flow
    required property QtObject calendar

    title: qsTr("Welcome")
    width: 640
    height: 540
    minimumWidth: 640
    maximumWidth: 640
    minimumHeight: 540
    maximumHeight: 540
    backdrop: Component { OnboardingBackdrop {} }

    readonly property int springDuration: Kit.springDuration(0.45, 0.85)
    readonly property var springCurve: Kit.spring(0.45, 0.85)

    StackView {
        id: stack
        objectName: "steps"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        clip: true

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: stack.width; to: 0; duration: window.springDuration; easing: window.springCurve }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: window.springDuration }
            }
        }
        replaceExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: 0; to: -stack.width; duration: window.springDuration; easing: window.springCurve }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: window.springDuration }
            }
        }
    }

    OnboardingFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        flow: window.flow
    }

    // The step views, one fresh instance per change of step.
    Component { id: welcomeStep; WelcomeStep { appDisplayName: window.flow.appDisplayName } }
    Component {
        id: demoStep
        DemoStep {
            objectName: "demoStep"
            title: qsTr("It speaks up only when it helps")
            player: window.flow.demo
            offersTryOnMac: true
            onTryOnMac: window.flow.showSampleReminder()
        }
    }
    Component {
        id: workdayStep
        DemoStep {
            objectName: "workdayStep"
            title: qsTr("Your work, right in the notch")
            player: window.flow.demo
        }
    }
    Component { id: permissionStep; PermissionStep { flow: window.flow } }
    Component { id: finishStep; FinishStep { flow: window.flow; calendar: window.calendar } }
    Component { id: tryItStep; TryItStep { flow: window.flow } }

    function stepView(step) {
        return [welcomeStep, demoStep, workdayStep, permissionStep, finishStep, tryItStep][step]
    }

    Connections {
        target: window.flow
        function onStepChanged() { stack.replace(null, window.stepView(window.flow.step)) }
    }

    // Return presses the primary button whichever control holds the keyboard.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !(stack.currentItem && stack.currentItem.recording === true)
        onActivated: window.flow.next()
    }

    Component.onCompleted: {
        stack.replace(null, stepView(flow.step), {}, StackView.Immediate)
        flow.appear()
    }
}

// The footer under every step: "Back" where going back is offered, the progress dots centred
// on the row, and the primary button, which moves on whatever its title.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

Item {
    id: footer

    required property QtObject flow

    implicitHeight: 44 + 24

    Button {
        id: backButton
        objectName: "backButton"
        visible: footer.flow.offersBack
        flat: true
        text: qsTr("Back")
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.verticalCenter: primary.verticalCenter
        focusPolicy: Qt.TabFocus
        onClicked: footer.flow.back()
    }

    Row {
        objectName: "progressDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: primary.verticalCenter
        spacing: 7
        Accessible.ignored: true
        Repeater {
            model: footer.flow.stepCount
            Rectangle {
                required property int index
                readonly property bool current: index === footer.flow.step
                width: current ? 18 : 7
                height: 7
                radius: 3.5
                color: current ? sys.highlight : Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.18)
            }
        }
    }

    Button {
        id: primary
        objectName: "primaryButton"
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        highlighted: true
        font.pixelSize: TextStyles.body
        font.weight: Font.DemiBold
        leftPadding: 18
        rightPadding: 18
        topPadding: 9
        bottomPadding: 9
        focusPolicy: Qt.TabFocus
        text: footer.flow.primaryTitle
        onClicked: footer.flow.next()
    }

    SystemPalette { id: sys }
}

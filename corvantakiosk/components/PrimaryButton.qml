import Corvanta

// The main action of a screen or dialog (see AppButton).
AppButton {
    kind: "primary"
}

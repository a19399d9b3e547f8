import Corvanta

// A second action beside the main one: outlined (see AppButton).
AppButton {
    kind: "secondary"
}

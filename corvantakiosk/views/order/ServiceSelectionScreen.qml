import Corvanta

PlaceholderScreen {
    screenName: "ServiceSelectionScreen"
    route: "/service-selection"
}

import Corvanta

PlaceholderScreen {
    screenName: "SupportScreen"
    route: "/support"
}
